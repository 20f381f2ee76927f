#include "search/search.h"

#include <algorithm>
#include <cstdlib>

#include "board/bitops.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/see.h"
#include "eval/evaluate.h"
#include "search/ending.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/reduction.h"
#include "search/report.h"
#include "search/searcher.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"

// Search margins and limits.
constexpr int FULL_WIDTH_MAX_SKILL = 10;  // at this skill level and below, depth 0 is no leaf
constexpr int NULL_MOVE_TEMPO = 40;       // the side-to-move bonus counted for both sides
constexpr int RAZOR_MARGIN = 325;
constexpr int REVERSE_FUTILITY_MARGIN = 85;  // per ply of depth
constexpr int REVERSE_FUTILITY_DEPTH = 8;
constexpr int NULL_MOVE_BASE_REDUCTION = 4;
constexpr int NULL_MOVE_DEPTH_DIVISOR = 6;
constexpr int NULL_MOVE_EVAL_DIVISOR = 200;
constexpr int NULL_MOVE_MAX_EVAL_REDUCTION = 3;
constexpr int PROBE_CUT_DEPTH = 5;
constexpr int PROBE_CUT_MARGIN = 100;
constexpr int PROBE_CUT_REDUCTION = 4;
constexpr int HISTORY_FUTILITY_MARGIN = 90;  // per ply of depth
constexpr int MOVE_PRUNING_DEPTH = 8;
constexpr int SEE_QUIET_MARGIN = 80;  // per ply of depth
constexpr int SEE_NOISY_MARGIN = 18;  // per ply of depth, squared
constexpr int SINGULAR_DEPTH = 8;
constexpr int SINGULAR_ENTRY_DEPTH_SLACK = 3;
// Extensions that keep the depth from falling (history, recapture) or raise it
// (singular on top of another) apply only above this many times the
// iteration depth; below it every move but a check evasion costs a ply, so no
// line can keep its depth for ever.
constexpr int EXTENSION_PLY_FACTOR = 2;
constexpr int HISTORY_EXTENSION_QUIETS = 4;
constexpr int HISTORY_EXTENSION_THRESHOLD = 10000;

// Per-move pruning constants, by whether the node is improving.
struct MovePruning {
  int historyFutility;
  int lateMoveLimit[MOVE_PRUNING_DEPTH + 1];
  int continuationDepth;
  int counterMoveThreshold;
  int followUpThreshold;
};

constexpr MovePruning MovePruningTable[2] = {
    {12000, {0, 3, 4, 6, 10, 14, 19, 25, 31}, 3, 0, -2000},
    {6000, {0, 5, 7, 11, 17, 26, 36, 48, 63}, 2, -1000, -4000},
};

// The node counter is read by the main thread while this thread writes it;
// a relaxed load and store keeps the increment as cheap as a plain one.
static inline void countNode(Searcher& s) {
  s.nodes.store(s.nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

void updatePv(Searcher& s, int ply, Move m) {
  const int childLength = s.pvLength[ply + 1];
  s.pv[ply][0] = m;
  for (int i = 0; i < childLength; ++i) s.pv[ply][i + 1] = s.pv[ply + 1][i];
  s.pvLength[ply] = childLength + 1;
}

bool drawnByRule(Searcher& s, int ply) {
  Position& pos = s.position;
  if (!isDraw(pos)) return false;
  if (pos.fifty < 100 || !inCheck(pos)) return true;
  MoveList& list = s.moveLists[ply];
  generateEvasions(pos, list);
  for (uint64_t i = 0; i < list.count; ++i) {
    if (!makeMove(pos, list.entries[i].move)) continue;
    unmakeMove(pos);
    return true;
  }
  return false;
}

static inline bool hasPieces(const Position& pos) {
  const Color us = pos.stm;
  return (pos.pieceBB[KNIGHT | us] | pos.pieceBB[BISHOP | us] | pos.pieceBB[ROOK | us] | pos.pieceBB[QUEEN | us]) != 0;
}

static inline int32_t sumWrapped(int32_t a, int32_t b, int32_t c) {
  return int32_t(uint32_t(a) + uint32_t(b) + uint32_t(c));
}

// Negamax alpha-beta with a principal-variation window: the first legal move
// gets the full window, later ones a null window with a re-search when they
// beat alpha. A stop request makes every level return 0 without storing.
int search(Searcher& s, int alpha, int beta, int depth, int ply, bool isNull, bool isRoot, Move excluded) {
  // Quiescence hand-over; a strength-limited search does not read the skill
  // level and always resolves captures.
  if (depth <= 0 && (s.skillLevel > FULL_WIDTH_MAX_SKILL || s.limits.strengthNodes != 0))
    return qsearch(s, alpha, beta, ply, 0);

  Position& pos = s.position;
  s.pvLength[ply] = 0;
  // A node is counted only once the stop test lets the search visit it, so
  // a node limit is never passed and no node is counted after a stop.
  if (!isRoot && checkStop(s)) return 0;
  countNode(s);
  if (s.selDepth < ply) s.selDepth = ply;
  const bool pvNode = beta - alpha > 1;

  // Early exits
  if (!isRoot) {
    if (ply > MAX_SEARCH_PLY) return inCheck(pos) ? 0 : staticEvaluation(s);
    // Low skill levels search depth 0 in full instead of resolving captures;
    // the nodes below it are leaves, or the tree would run to the ply limit.
    if (depth < 0) return inCheck(pos) ? 0 : staticEvaluation(s);
    if (drawnByRule(s, ply)) return 0;
    const int a = std::max(alpha, ply - MATE_SCORE);
    const int b = std::min(beta, MATE_SCORE - 1 - ply);
    if (a >= b) return a;
  }

  // Static evaluation, or the evasions in check, ahead of the table probe
  // that may make them needless: neither depends on the entry, and the
  // entry's cluster, prefetched before the move that led here, arrives from
  // memory meanwhile.
  const bool checked = inCheck(pos);
  const int staticEval = checked  ? ply - MATE_SCORE
                         : isNull ? NULL_MOVE_TEMPO - s.evalStack[ply - 1]
                                  : staticEvaluation(s);
  s.evalStack[ply] = staticEval;
  MoveList& list = s.moveLists[ply];
  if (checked) generateEvasions(pos, list);

  // Transposition table; a verification search neither probes nor stores
  const uint64_t key = fullKey(pos);
  TTHit hit{};
  bool ttHit = false;
  Move ttMove = MOVE_NONE;
  if (excluded == MOVE_NONE) {
    ttHit = probeInline(key, ply, hit);
    if (ttHit) {
      ttMove = hit.move;
      if (hit.depth >= depth && !pvNode && ttBoundCuts(hit, alpha, beta)) return hit.score;
    }
  }

  // Tablebase probe
  if (!isRoot && depth >= 2 && pos.fifty == 0) {
    const int largest = std::min(tbLargest(), int(s.tbProbeLimit));
    if (largest > 0 && !canCastle(pos, pos.stm, 0) && !canCastle(pos, pos.stm, 1)) {
      const int pieces = popcount(pos.colourBB[WHITE] | pos.colourBB[BLACK]);
      if (pieces < largest || (pieces == largest && depth >= s.tbProbeDepth)) {
        const int wdl = tbProbeWdl(pos);
        if (wdl != TB_FAILED) {
          s.tbHits.store(s.tbHits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
          int value = 0;
          int bound = BOUND_EXACT;
          bool use = true;
          if (wdl == -2) {
            value = ply - TB_WIN_SCORE;
            bound = BOUND_UPPER;
            use = value <= alpha;
          } else if (wdl == 2) {
            value = TB_WIN_SCORE - ply;
            bound = BOUND_LOWER;
            use = value >= beta;
          }
          if (use) {
            store(MOVE_NONE, value, TT_DEPTH_TABLEBASE, 0, bound, key);
            return value;
          }
        }
      }
    }
  }

  int best;
  if (checked) {
    best = staticEval;
  } else {
    const int refined = ttHit ? ttRefineEvaluation(staticEval, hit) : staticEval;

    // Pruning before the moves, at null-window nodes only
    if (!pvNode) {
      if (depth <= 1 && staticEval + RAZOR_MARGIN < alpha) return qsearch(s, alpha, beta, ply, 0);

      if (depth <= REVERSE_FUTILITY_DEPTH && refined - REVERSE_FUTILITY_MARGIN * depth > beta) return refined;

      if (!isNull && depth >= 2 && hasPieces(pos) && refined >= beta) {
        const int r = NULL_MOVE_BASE_REDUCTION + depth / NULL_MOVE_DEPTH_DIVISOR +
                      std::min(NULL_MOVE_MAX_EVAL_REDUCTION, (refined - beta) / NULL_MOVE_EVAL_DIVISOR);
        makeNullMove(pos);
        prefetchCluster(fullKey(pos));
        const int v = -search(s, -beta, 1 - beta, depth - r, ply + 1, AFTER_NULL_MOVE, BELOW_ROOT, MOVE_NONE);
        unmakeNullMove(pos);
        // A mate found behind a null move proves nothing about this node.
        if (v >= beta) return (v >= -NON_MATE_LIMIT && v <= NON_MATE_LIMIT) ? v : beta;
      }

      if (depth >= PROBE_CUT_DEPTH) {
        const int cut = beta + PROBE_CUT_MARGIN;
        // The node's own list holds the captures until all moves replace them.
        generateCaptures(pos, list);
        scoreMoves(s, list, ttMove, ply);
        for (uint64_t i = 0; i < list.count; ++i) {
          const Move m = list.entries[i].move;
          if (m == excluded || !seeAtLeast(pos, m, cut - staticEval)) continue;
          prefetchCluster(keyAfter(pos, m));
          if (!makeMove(pos, m)) continue;
          int v = -qsearch(s, -cut, 1 - cut, ply + 1, 0);
          if (v >= cut)
            v = -search(s, -cut, 1 - cut, depth - PROBE_CUT_REDUCTION, ply + 1, AFTER_MOVE, BELOW_ROOT, MOVE_NONE);
          unmakeMove(pos);
          if (v >= cut) return v;
        }
      }
    }
    best = ply - MATE_SCORE;
    generateAll(pos, list);
  }

  // Move loop set-up
  int noisyLeft = scoreMoves(s, list, ttMove, ply);
  const bool improving = ply >= 2 && s.evalStack[ply] > s.evalStack[ply - 2];
  const MovePruning& prune = MovePruningTable[improving];
  s.killers[ply + 1][0] = MOVE_NONE;
  s.killers[ply + 1][1] = MOVE_NONE;
  Move bestMove = ttMove;
  int bound = BOUND_UPPER;
  int legalCount = 0;
  int quietCount = 0;
  bool skipQuiets = false;
  Move quiets[MAX_MOVES];
  const Color us = pos.stm;

  for (int i = 0; i < int(list.count); ++i) {
    // Once quiet moves are skipped, the node is done when no capture or
    // promotion is left: picking the rest (a pass over the list each) would
    // only pass them over.
    if (skipQuiets && noisyLeft == 0) break;
    const Move m = pickMove(list, i);
    const bool quiet = isQuiet(m);
    noisyLeft -= !quiet;
    if (m == excluded || (isRoot && !rootMaySearch(s, m))) continue;
    int32_t butterfly = 0;
    int32_t counter = 0;
    int32_t followUp = 0;

    // Per-move pruning, once some move has scored better than being mated
    if (!isRoot && best > -MATE_BOUND) {
      if (quiet) {
        if (skipQuiets) continue;
        butterfly = s.history[us][moveFrom(m)][moveTo(m)];
        const Move previous = s.moveStack[ply - 1];
        if (previous != MOVE_NONE)
          counter = s.counterMoveHistory[s.movedPiece[ply - 1]][moveTo(previous)][movePiece(m)][moveTo(m)];
        if (ply >= 2 && s.moveStack[ply - 2] != MOVE_NONE)
          followUp = s.followUpHistory[s.movedPiece[ply - 2]][moveTo(s.moveStack[ply - 2])][movePiece(m)][moveTo(m)];

        if (staticEval + HISTORY_FUTILITY_MARGIN * depth <= alpha && depth <= MOVE_PRUNING_DEPTH &&
            sumWrapped(butterfly, counter, followUp) < prune.historyFutility)
          skipQuiets = true;
        // Depths below 0 (reached only at low skill levels) use the depth-0 limit.
        if (depth <= MOVE_PRUNING_DEPTH && quietCount >= prune.lateMoveLimit[std::max(depth, 0)]) skipQuiets = true;
        if (depth <= prune.continuationDepth && counter < prune.counterMoveThreshold) continue;
        if (depth <= prune.continuationDepth && followUp < prune.followUpThreshold) continue;
      }
      if (depth <= MOVE_PRUNING_DEPTH && !checked &&
          !seeAtLeast(pos, m, quiet ? -SEE_QUIET_MARGIN * depth : -SEE_NOISY_MARGIN * depth * depth))
        continue;
    }

    int newDepth = depth - 1;
    const bool extendable = ply < EXTENSION_PLY_FACTOR * s.rootDepth;

    // Singular extension: the table move is extended when every other move
    // fails well below its stored lower bound.
    if (depth >= SINGULAR_DEPTH && excluded == MOVE_NONE && ttHit && m == ttMove && !isRoot &&
        hit.bound == BOUND_LOWER && std::abs(hit.score) <= NON_MATE_LIMIT &&
        hit.depth >= depth - SINGULAR_ENTRY_DEPTH_SLACK) {
      const int singularBeta = hit.score - depth;
      const int v = search(s, singularBeta - 1, singularBeta, depth / 2, ply + 1, AFTER_MOVE, BELOW_ROOT, m);
      if (v < singularBeta) {
        if (extendable) ++newDepth;
      } else if (singularBeta >= beta) {
        return singularBeta;
      }
    }

    const Move lastMove = pos.undoCount > 0 ? pos.undo[pos.undoCount - 1].move : MOVE_NONE;
    prefetchCluster(keyAfter(pos, m));
    if (!makeMove(pos, m)) continue;
    ++legalCount;
    if (isRoot && s.isMain) reportCurrentMove(s, m, legalCount + s.pvLine);
    if (quiet) quiets[quietCount++] = m;
    s.moveStack[ply] = m;
    s.movedPiece[ply] = uint8_t(movePiece(m));

    // Extensions: strong continuation history, check, recapture on a PV line
    if ((extendable && quiet && quietCount <= HISTORY_EXTENSION_QUIETS && counter >= HISTORY_EXTENSION_THRESHOLD &&
         followUp >= HISTORY_EXTENSION_THRESHOLD) ||
        checked ||
        (extendable && pvNode && lastMove != MOVE_NONE && moveCaptured(lastMove) != NO_PIECE &&
         moveTo(lastMove) == moveTo(m)))
      ++newDepth;

    int v;
    if (legalCount == 1) {
      v = -search(s, -beta, -alpha, newDepth, ply + 1, AFTER_MOVE, BELOW_ROOT, MOVE_NONE);
    } else {
      int r = 0;
      if (depth >= LMR_DEPTH && quiet && legalCount > (isRoot ? LMR_FULL_DEPTH_MOVES_ROOT : LMR_FULL_DEPTH_MOVES))
        r = lateMoveReduction(s.lmr[std::min(depth, LMR_TABLE_SIZE - 1)][std::min(legalCount, LMR_TABLE_SIZE - 1)],
                              pvNode, m == s.killers[ply][0] || m == s.killers[ply][1],
                              sumWrapped(butterfly, counter, followUp), newDepth);
      v = -search(s, -alpha - 1, -alpha, newDepth - r, ply + 1, AFTER_MOVE, BELOW_ROOT, MOVE_NONE);
      if (v > alpha && r > 0) v = -search(s, -alpha - 1, -alpha, newDepth, ply + 1, AFTER_MOVE, BELOW_ROOT, MOVE_NONE);
      if (v > alpha && v < beta) v = -search(s, -beta, -alpha, newDepth, ply + 1, AFTER_MOVE, BELOW_ROOT, MOVE_NONE);
    }
    unmakeMove(pos);
    if (searchEnding(s)) return 0;

    if (v > best) {
      best = v;
      if (v > alpha) {
        alpha = v;
        bestMove = m;
        bound = BOUND_EXACT;
        updatePv(s, ply, m);
        if (v >= beta) {
          bound = BOUND_LOWER;
          if (quiet) updateQuietHistories(s, m, depth, ply, quiets, quietCount);
          break;
        }
      }
    }
  }

  // End of node
  if (legalCount == 0) best = (checked || excluded != MOVE_NONE) ? ply - MATE_SCORE : 0;
  // A root line after the first leaves out the better moves: its result is
  // not the position's.
  if (excluded == MOVE_NONE && !(isRoot && s.pvLine > 0)) store(bestMove, best, depth, ply, bound, key);
  return best;
}
