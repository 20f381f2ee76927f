#pragma once

#include <cstdint>
#include <string>

#include "board/types.h"
#include "search/limits.h"

struct Searcher;

// What a search answers. nodes is what the benchmark counts: the Searcher's
// own nodes, 0 for a finished game, 1 for a move played without a search.
struct SearchAnswer {
  std::string gameResult;  // the result line of a finished game, else empty
  Move best = MOVE_NONE;   // MOVE_NONE only when there is no legal move
  Move ponder = MOVE_NONE;
  uint64_t nodes = 0;
};

// The per-search state of a Searcher from the limits handed to it; a
// helper's limits become infinite.
void prepareSearch(Searcher& s, const SearchLimits& handed);
// The answer that needs no search: checkmate or stalemate, a single legal
// move under clock limits, or a tablebase move. Otherwise false, with the legal
// move of the game-result test as the answer so far. With several MultiPV
// lines the tables play nothing at once: the root keeps the moves that keep
// their result, for the search to rank.
bool answerAtOnce(Searcher& s, const SearchLimits& handed, SearchAnswer& answer);
// Iterative deepening with aspiration windows until a limit, the skill
// level's iteration cap or a stop ends it; the main Searcher prints one info
// line per iteration. Improves the answer with each finished search call.
void think(Searcher& s, SearchAnswer& answer);
// The move the table holds for the position after best, when it is legal
// there: the ponder move of an answer whose variation is too short.
Move ponderFromTable(Searcher& s, Move best);
// The tablebase move at the root when the loaded tables cover the position
// and it matches a generated move; MOVE_NONE otherwise.
Move probeRootTablebase(Searcher& s);
