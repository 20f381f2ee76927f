#include <algorithm>

#include "board/movegen.h"
#include "board/position.h"
#include "board/see.h"
#include "eval/evaluate.h"
#include "search/ending.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/searcher.h"
#include "search/tt.h"

// Table depth of quiescence entries: the first level (and every node in
// check) stores and requires 0, deeper levels -1. A capture search that ran
// out of its node allowance stores -2 from then on, so that its narrower
// answers never cut a complete search.
constexpr int QS_DEPTH_FIRST = 0;
constexpr int QS_DEPTH_DEEPER = -1;
constexpr int QS_DEPTH_CUT_SHORT = -2;

namespace {

// The answer of a node beyond the allowance: the static evaluation, or the
// mate score when the side to move is in check without a legal evasion.
int beyondAllowance(Searcher& s, bool checked, int ply) {
  Position& pos = s.position;
  if (!checked) return staticEvaluation(s);
  MoveList& list = s.moveLists[ply];
  generateEvasions(pos, list);
  for (int i = 0; i < int(list.count); ++i) {
    if (!makeMove(pos, list.entries[i].move)) continue;
    unmakeMove(pos);
    return staticEvaluation(s);
  }
  return ply - MATE_SCORE;
}

}  // namespace

// Resolves captures (every evasion when in check) until the position is
// quiet, with the static evaluation as the stand-pat floor. Captures that lose
// material by exchange evaluation are not tried. The first level (qdepth 0)
// starts the count of the node allowance.
int qsearch(Searcher& s, int alpha, int beta, int ply, int qdepth) {
  Position& pos = s.position;
  s.pvLength[ply] = 0;
  // Counted only once the stop test lets the search visit the node.
  if (checkStop(s)) return 0;
  const uint64_t nodes = s.nodes.load(std::memory_order_relaxed) + 1;
  s.nodes.store(nodes, std::memory_order_relaxed);
  if (qdepth == 0) {
    s.captureSearchStart = nodes;
    s.captureSearchCutShort = false;
  }
  if (s.selDepth < ply) s.selDepth = ply;

  const bool checked = inCheck(pos);
  if (ply > MAX_SEARCH_PLY) return checked ? 0 : staticEvaluation(s);
  if (drawnByRule(s, ply)) return 0;
  if (nodes > s.captureSearchStart + QS_NODE_ALLOWANCE) {
    s.captureSearchCutShort = true;
    return beyondAllowance(s, checked, ply);
  }
  const int ttDepth = (checked || qdepth >= 0) ? QS_DEPTH_FIRST : QS_DEPTH_DEEPER;

  // The static evaluation, or the evasions in check, go ahead of the table
  // probe, as in the search: the entry's cluster arrives from memory
  // meanwhile.
  MoveList& list = s.moveLists[ply];
  const int staticEval = checked ? 0 : staticEvaluation(s);
  if (checked) generateEvasions(pos, list);
  const uint64_t key = fullKey(pos);
  TTHit hit;
  const bool ttHit = probe(key, ply, hit);
  Move ttMove = MOVE_NONE;
  if (ttHit) {
    ttMove = hit.move;
    if (hit.depth >= ttDepth && beta - alpha <= 1 && ttBoundCuts(hit, alpha, beta)) return hit.score;
  }

  int best;
  if (checked) {
    best = ply - MATE_SCORE;
  } else {
    best = staticEval;
    if (ttHit) best = ttRefineEvaluation(best, hit);
    // Stand pat: the side to move need not capture.
    if (best >= beta) return best;
    alpha = std::max(alpha, best);
    generateCaptures(pos, list);
  }

  scoreMoves(s, list, ttMove, ply);
  int bound = BOUND_UPPER;
  Move bestMove = ttMove;

  for (int i = 0; i < int(list.count); ++i) {
    const Move m = pickMove(list, i);
    if (!checked && !seeAtLeast(pos, m, 0)) continue;
    prefetchCluster(keyAfter(pos, m));
    if (!makeMove(pos, m)) continue;
    const int v = -qsearch(s, -beta, -alpha, ply + 1, qdepth - 1);
    unmakeMove(pos);
    if (searchEnding(s)) return 0;

    if (v > best) {
      best = v;
      if (v > alpha) {
        alpha = v;
        bestMove = m;
        bound = BOUND_EXACT;
        updatePv(s, ply, m);
      }
    }
    if (alpha >= beta) {
      bound = BOUND_LOWER;
      break;
    }
  }

  store(bestMove, best, s.captureSearchCutShort ? QS_DEPTH_CUT_SHORT : ttDepth, ply, bound, key);
  return best;
}
