#include "search/think.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/bitops.h"
#include "board/gameresult.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/platform.h"
#include "search/ending.h"
#include "search/search.h"
#include "search/searcher.h"
#include "tablebase/tablebase.h"

namespace {

// Aspiration windows: from ASPIRATION_DEPTH on, an iteration first searches
// ASPIRATION_WINDOW around the last score; each failure widens the window by
// half of itself plus ASPIRATION_GROWTH.
constexpr int ASPIRATION_DEPTH = 4;
constexpr int ASPIRATION_WINDOW = 5;
constexpr int ASPIRATION_GROWTH_DIVISOR = 2;
constexpr int ASPIRATION_GROWTH = 2;

}  // namespace

void prepareSearch(Searcher& s, const SearchLimits& handed) {
  s.selDepth = 0;
  s.bestPvLength = 0;
  s.nodes.store(0, std::memory_order_relaxed);
  s.tbHits.store(0, std::memory_order_relaxed);
  s.checkCounter = STOP_CHECK_INTERVAL - 1;
  s.limits = handed;
  // A helper searches until the main search ends it.
  if (!s.isMain) {
    s.limits.infinite = true;
    s.limits.depthLimit = 0;
    s.limits.nodeLimit = 0;
  }
  s.limits.lastScore = 0;
  std::memset(s.pv, 0, sizeof s.pv);
}

bool answerAtOnce(Searcher& s, const SearchLimits& handed, SearchAnswer& answer) {
  int legalCount = 0;
  Move legal = MOVE_NONE;
  std::string comment;
  answer.best = MOVE_NONE;
  answer.ponder = MOVE_NONE;
  if (gameResult(s.position, answer.gameResult, comment, legalCount, legal)) {
    answer.gameResult += " " + comment;
    answer.best = legal;
    answer.nodes = 0;
    return true;
  }
  answer.gameResult.clear();
  // With searchmoves the answer so far is the first of them that is legal.
  answer.best = legal;
  for (uint32_t i = handed.searchMoveCount; i > 0; --i) answer.best = handed.searchMoves[i - 1];
  if (legalCount == 1 && !handed.infinite && handed.moveTime == 0) {
    answer.nodes = 1;
    return true;
  }
  Move tableMove = probeRootTablebase(s);
  if (tableMove != MOVE_NONE && rootMayTry(handed, tableMove)) {
    answer.best = tableMove;
    answer.nodes = 1;
    return true;
  }
  return false;
}

std::string formatInfo(int depth, int selDepth, int score, uint32_t elapsed, uint64_t nodes, uint64_t tbHits,
                       uint64_t nps, const Move* pv, int pvLength, Move best) {
  char buffer[160];
  int n = std::snprintf(buffer, sizeof buffer, "info depth %d seldepth %d", depth, selDepth);
  if (std::abs(score) < MATE_BOUND)
    n += std::snprintf(buffer + n, sizeof buffer - n, " score cp %d", score);
  else if (score > 0)
    n += std::snprintf(buffer + n, sizeof buffer - n, " score mate %d", (MATE_SCORE - score) / 2 + 1);
  else
    n += std::snprintf(buffer + n, sizeof buffer - n, " score mate -%d", (MATE_SCORE + score) / 2);
  n += std::snprintf(buffer + n, sizeof buffer - n, " time %u nodes %llu tbhits %llu", unsigned(elapsed),
                     (unsigned long long)nodes, (unsigned long long)tbHits);
  if (nps != 0) std::snprintf(buffer + n, sizeof buffer - n, " nps %llu", (unsigned long long)nps);

  std::string line = buffer;
  line += " pv";
  if (pvLength == 0) {
    line += " " + moveToUci(best);
  } else {
    for (int i = 0; i < pvLength; ++i) line += " " + moveToUci(pv[i]);
  }
  return line;
}

void printInfo(Searcher& s, int depth, int selDepth, int score, const Move* pv, int pvLength, Move best,
               uint64_t nodes, uint64_t tbHits, uint64_t nps) {
  uint32_t elapsed = nowMs() - s.startTime.load(std::memory_order_relaxed);
  printLine(formatInfo(depth, selDepth, score, elapsed, nodes, tbHits, nps, pv, pvLength, best));
}

Move probeRootTablebase(Searcher& s) {
  const Position& pos = s.position;
  int largest = tbLargest();
  if (largest == 0) return MOVE_NONE;
  if (popcount(pos.colourBB[WHITE] | pos.colourBB[BLACK]) > largest) return MOVE_NONE;
  if (canCastle(pos, pos.stm, 0) || canCastle(pos, pos.stm, 1)) return MOVE_NONE;

  Move m = tbProbeRoot(pos);
  if (m == MOVE_NONE) return MOVE_NONE;

  // The prober's move must be one the engine would generate itself.
  MoveList list;
  list.count = 0;
  if (isSquareAttacked(pos, pos.kingSq[pos.stm], pos.stm ^ 1))
    generateEvasions(pos, list);
  else
    generateAll(pos, list);
  for (uint64_t i = 0; i < list.count; ++i)
    if (list.entries[i].move == m) return m;
  return MOVE_NONE;
}

void think(Searcher& s, SearchAnswer& answer) {
  // The skill level caps the iteration depth.
  int cap = s.skillLevel == MAX_SKILL_LEVEL ? MAX_PLY : MAX_PLY * s.skillLevel / MAX_SKILL_LEVEL;

  uint64_t nodeTotal = 0;
  uint64_t hitTotal = 0;
  uint64_t nps = 0;
  int lastScore = 0;

  // Iterative deepening with aspiration windows
  for (s.rootDepth = 1; s.rootDepth < cap; ++s.rootDepth) {
    int delta = s.rootDepth < ASPIRATION_DEPTH ? MATE_SCORE : ASPIRATION_WINDOW;
    int alpha = std::max(lastScore - delta, -MATE_SCORE);
    int beta = std::min(lastScore + delta, MATE_SCORE);
    while (true) {
      lastScore = search(s, alpha, beta, s.rootDepth, 0, false, true, MOVE_NONE);
      if (searchEnding(s)) break;

      // Every finished call, fail-high and fail-low ones included, gives the
      // best move of its variation.
      s.bestPvLength = s.pvLength[0];
      std::memcpy(s.bestPv, s.pv[0], sizeof(Move) * size_t(s.bestPvLength));
      if (s.bestPvLength != 0 && s.bestPv[0] != MOVE_NONE) {
        answer.best = s.bestPv[0];
        answer.ponder = s.bestPvLength >= 2 ? s.bestPv[1] : MOVE_NONE;
      }

      int widened = delta + delta / ASPIRATION_GROWTH_DIVISOR + ASPIRATION_GROWTH;
      if (lastScore <= alpha) {
        beta = (alpha + beta) / 2;
        alpha = std::max(lastScore - widened, -MATE_SCORE);
      } else if (lastScore >= beta) {
        beta = std::min(lastScore + widened, MATE_SCORE);
      } else {
        break;
      }
      delta = widened;
      if (delta > MATE_SCORE) break;
    }
    if (searchEnding(s)) break;

    if (s.isMain) {
      nodeTotal = s.nodes.load(std::memory_order_relaxed);
      hitTotal = s.tbHits.load(std::memory_order_relaxed);
      for (uint32_t i = 0; i < s.helperCount; ++i) {
        nodeTotal += s.helpers[i].nodes.load(std::memory_order_relaxed);
        hitTotal += s.helpers[i].tbHits.load(std::memory_order_relaxed);
      }
      applyScoreDrop(s, lastScore);
      if (!(s.flags.load(std::memory_order_relaxed) & FLAG_SILENT))
        printInfo(s, s.rootDepth, s.selDepth, lastScore, s.pv[0], s.pvLength[0], answer.best, nodeTotal, hitTotal,
                  nps);
      // The speed printed with an iteration is the one measured after the
      // iteration before it.
      uint32_t elapsed = nowMs() - s.startTime.load(std::memory_order_relaxed);
      if (elapsed > 1000) nps = nodeTotal * 1000 / elapsed;
    }
    if (iterationShouldStop(s)) break;
  }
  answer.nodes = s.nodes.load(std::memory_order_relaxed);
}
