#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

// Late-move reductions: a quiet move that comes after the first ones is
// searched shallower first, the more so the later it comes and the deeper
// the node, and less at principal-variation nodes, for killers and for moves
// with a good history.

constexpr int LMR_DEPTH = 3;  // nodes of this depth and deeper reduce
// The first moves are searched to the full depth: one, three at the root.
constexpr int LMR_FULL_DEPTH_MOVES = 1;
constexpr int LMR_FULL_DEPTH_MOVES_ROOT = 3;
// The table's entry at depth d for move number m:
// ln d * ln m / LMR_LOG_DIVISOR + LMR_BASE, truncated.
constexpr double LMR_LOG_DIVISOR = 2.25;
constexpr double LMR_BASE = 0.75;
constexpr int LMR_PV_RELIEF = 2;      // plies less at a principal-variation node
constexpr int LMR_KILLER_RELIEF = 1;  // plies less for a killer move
// A ply less (or more) per this much of the move's history sum, up to the limit.
constexpr int LMR_HISTORY_DIVISOR = 5000;
constexpr int LMR_HISTORY_LIMIT = 2;

// The Searcher's lmr table holds depths and move numbers below
// LMR_TABLE_SIZE; deeper nodes and later moves read its last row and column.
constexpr int LMR_TABLE_SIZE = 64;

// The entry of the Searcher's lmr table for depth d and move number m, both
// from 1.
inline int32_t lmrEntry(int d, int m) {
  return int32_t(std::log(double(d)) * std::log(double(m)) / LMR_LOG_DIVISOR + LMR_BASE);
}

// The plies a late quiet move is reduced by, from its table entry: at least
// 0, and less than the depth the move would be searched to, newDepth, so the
// reduced search keeps at least one ply.
inline int lateMoveReduction(int32_t entry, bool pvNode, bool killer, int historySum, int newDepth) {
  int r = entry;
  if (pvNode) r -= LMR_PV_RELIEF;
  if (killer) r -= LMR_KILLER_RELIEF;
  r -= std::clamp(historySum / LMR_HISTORY_DIVISOR, -LMR_HISTORY_LIMIT, LMR_HISTORY_LIMIT);
  if (r >= newDepth) return newDepth - 1;
  return r < 0 ? 0 : r;
}
