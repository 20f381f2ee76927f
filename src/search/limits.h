#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

// Every limit a go command gives applies together with the others, and the
// search ends at the first one reached: the time budgets (when a clock or a
// movetime was given), the depth, the nodes and the mate distance.
struct SearchLimits {
  uint32_t softTime = 1000;
  uint32_t hardTime = 1000;
  bool infinite = false;
  // A clock word (wtime, btime, winc, binc, movestogo) or movetime was given:
  // the time budgets end the search.
  bool timed = false;
  uint32_t moveTime = 0;
  uint32_t increment = 0;
  uint32_t movesToGo = 0;
  int32_t depthLimit = 0;
  uint32_t nodeLimit = 0;
  uint32_t timeLeft = 0;
  uint32_t opponentTime = 0;
  int32_t lastScore = 0;
  // "mate N": the search ends once it has found a mate in N moves or less.
  uint32_t mateIn = 0;
  // The strength limit's budget: the search ends once its first iteration
  // is done and it has spent this many nodes (0: full strength). It only
  // shortens a search; the clock and the other limits still apply.
  uint64_t strengthNodes = 0;
  // Below the smallest budget, the amplitude of the noise the strength limit
  // adds to every static evaluation of the search (0: none), and the seed
  // that picks this search's noise.
  int32_t evalNoise = 0;
  uint64_t noiseSeed = 0;
  // "searchmoves": the root searches only these moves (all when none).
  uint32_t searchMoveCount = 0;
  Move searchMoves[MAX_MOVES];
};

// True when only a stop can end a search under these limits: infinite, or a
// mate search with no other limit beside it.
inline bool endsOnlyOnStop(const SearchLimits& limits) {
  return limits.infinite || (limits.mateIn != 0 && !limits.timed && limits.depthLimit == 0 && limits.nodeLimit == 0);
}

// True when the root may search the move under these limits.
inline bool rootMayTry(const SearchLimits& limits, Move m) {
  if (limits.searchMoveCount == 0) return true;
  for (uint32_t i = 0; i < limits.searchMoveCount; ++i)
    if (limits.searchMoves[i] == m) return true;
  return false;
}

// The limits of the last "go" or benchmark position, written by the command
// thread only.
extern SearchLimits goLimits;

// Fills the record from the tokens of a go command (tokens[0] = "go") and
// computes the time budgets, with moveOverhead ms taken off the clock first;
// false when a value-taking word has no value. Words may come in any order;
// "infinite" sets every other limit aside. The moves of "searchmoves" need
// the position: the go command reads them.
bool parseGoLimits(SearchLimits& limits, const std::vector<std::string>& tokens, bool whiteToMove,
                   uint32_t moveOverhead = 0);
