#pragma once

#include <algorithm>

#include "board/position.h"
#include "board/types.h"
#include "eval/evaluate.h"
#include "search/searcher.h"
#include "search/strength.h"

// Nodes deeper than this return the static evaluation (0 in check), which
// keeps every per-ply array of the Searcher in range.
constexpr int MAX_SEARCH_PLY = 126;

// The static evaluation as the searches take it: held below the tablebase
// and mate bands, so a position full of material can never read as a win
// proved by tables or a mate. A strength limit below the smallest budget
// adds its noise here, and only here.
constexpr int STATIC_EVAL_LIMIT = TB_WIN_SCORE - 2 * MAX_PLY;

inline int staticEvaluation(Searcher& s) {
  int value = evaluate(s.evalScratch, s.position, s.pawnTable);
  if (s.limits.evalNoise != 0) value += evalNoise(fullKey(s.position), s.limits.noiseSeed, s.limits.evalNoise);
  return std::clamp(value, -STATIC_EVAL_LIMIT, STATIC_EVAL_LIMIT);
}

// Nodes one capture search (from one leaf of the main search) may visit;
// past them, each further node stands pat (or, in check, is mated or takes
// the static evaluation). Ordinary positions need a few hundred at most, but
// on a board crowded with defended pieces the exchanges can be played in
// every order, and the tree grows without practical end. With the allowance
// one capture search costs at most that many nodes and one more for each move
// left at the nodes above the one that ran out.
constexpr uint64_t QS_NODE_ALLOWANCE = 1000;

// Whether a node below the root is drawn by rule: repetition, fifty moves or
// a dead position. The fifty-move rule gives way to a mate that the move
// reaching it gave: a mated side to move is no draw.
bool drawnByRule(Searcher& s, int ply);

// Principal-variation alpha-beta search and the quiescence search below it.
// isNull: the node was reached by a null move; isRoot: it is the root.
int search(Searcher& s, int alpha, int beta, int depth, int ply, bool isNull, bool isRoot, Move excluded);
// The flags' names at the calls of search.
constexpr bool AFTER_NULL_MOVE = true;
constexpr bool AFTER_MOVE = false;
constexpr bool AT_ROOT = true;
constexpr bool BELOW_ROOT = false;
int qsearch(Searcher& s, int alpha, int beta, int ply, int qdepth);
// A move that raised alpha at ply heads that ply's principal variation,
// followed by the variation of ply + 1.
void updatePv(Searcher& s, int ply, Move m);
