#include "search/think.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "board/bitops.h"
#include "board/gameresult.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/platform.h"
#include "search/search.h"
#include "search/searcher.h"
#include "tablebase/tablebase.h"

namespace {

bool ending(const Searcher& s) { return s.flags.load(std::memory_order_relaxed) & FLAG_ENDING; }

// Clock, limits and flags at the start of a search. A ponderhit that arrived
// between the hand-over and this point is kept: the search then runs as the
// timed search the go command described. The flag update is one atomic step
// so a stop sent right after the go is never lost.
void setUpSearch(Searcher& s, const SearchLimits& handed, bool ponder, bool silent) {
  s.startTime.store(nowMs(), std::memory_order_relaxed);
  s.limits = handed;
  s.savedLimits = handed;

  if (silent) {
    s.flags.store(FLAG_SILENT | FLAG_TIMED, std::memory_order_relaxed);
    return;
  }
  if (!s.isMain || ponder) {
    s.limits.infinite = true;
    s.limits.depthLimit = 0;
    s.limits.nodeLimit = 0;
  }
  // A helper keeps the flags startHelpers gave it.
  if (!s.isMain) return;

  uint8_t kind = (ponder || handed.infinite) ? FLAG_INFINITE : FLAG_TIMED;
  uint8_t old = s.flags.load(std::memory_order_relaxed);
  uint8_t next;
  do {
    // A quit that came before this point keeps the search silent.
    const uint8_t kept = old & (FLAG_STOP | FLAG_SILENT);
    next = (old & FLAG_PONDERHIT) ? uint8_t(kept | FLAG_PONDERHIT | FLAG_TIMED) : uint8_t(kept | kind);
  } while (!s.flags.compare_exchange_weak(old, next, std::memory_order_relaxed));
}

// A ponder or infinite search answers only once stop, isready or ponderhit
// has released it; the thread sleeps meanwhile.
void waitForAnswer(Searcher& s) {
  std::unique_lock<std::mutex> lock(s.answerMutex);
  s.answerWait.wait(lock, [&] {
    uint8_t f = s.flags.load(std::memory_order_relaxed);
    return !(f & FLAG_INFINITE) || (f & FLAG_ENDING);
  });
}

std::string bestmoveLine(Move best, Move ponder) {
  std::string line = "bestmove " + moveToUci(best);
  if (ponder != MOVE_NONE) line += " ponder " + moveToUci(ponder);
  return line;
}

// The answer of the main Searcher, once the wait for it is over; a silent
// search (the benchmark, or one ended by quit) prints nothing.
void answer(Searcher& s, std::initializer_list<std::string> lines) {
  waitForAnswer(s);
  if (s.flags.load(std::memory_order_relaxed) & FLAG_SILENT) return;
  for (const std::string& line : lines) printLine(line);
}

// The answer that needs no search: game over, a single legal move, or a
// tablebase move. Returns true when it has answered.
bool answerAtOnce(Searcher& s, const SearchLimits& handed, Move& best, uint64_t& result) {
  std::string text, comment;
  int legalCount = 0;
  Move legal = MOVE_NONE;
  if (gameResult(s.position, text, comment, legalCount, legal)) {
    // A GUI waits for a bestmove even when there is no move to play.
    answer(s, {text + " " + comment, "", legalCount > 0 ? "bestmove " + moveToUci(legal) : "bestmove 0000"});
    result = 0;
    return true;
  }
  if (legalCount == 1 && !handed.infinite && handed.moveTime == 0) {
    answer(s, {bestmoveLine(legal, MOVE_NONE)});
    result = 1;
    return true;
  }
  Move tableMove = probeRootTablebase(s);
  if (tableMove != MOVE_NONE) {
    answer(s, {bestmoveLine(tableMove, MOVE_NONE)});
    result = 1;
    return true;
  }
  best = legal;
  return false;
}

}  // namespace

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

uint64_t think(Searcher& s, const SearchLimits& limits, int startDepth, bool ponder, bool silent) {
  s.selDepth = 0;
  s.bestPvLength = 0;
  s.nodes.store(0, std::memory_order_relaxed);
  s.tbHits.store(0, std::memory_order_relaxed);
  s.checkCounter = 1023;
  setUpSearch(s, limits, ponder, silent);
  std::memset(s.pv, 0, sizeof s.pv);
  s.limits.lastScore = 0;

  // Immediate answers
  Move best = MOVE_NONE;
  if (s.isMain) {
    uint64_t result;
    if (answerAtOnce(s, limits, best, result)) {
      s.ponderhitFlag.store(false, std::memory_order_relaxed);
      return result;
    }
  }

  // The skill level caps the iteration depth.
  int cap = s.skillLevel == 20 ? MAX_PLY : MAX_PLY * s.skillLevel / 20;

  startHelpers(s, limits);

  uint64_t nodeTotal = 0;
  uint64_t hitTotal = 0;
  uint64_t nps = 0;
  int lastScore = 0;
  Move ponderMove = MOVE_NONE;

  // Iterative deepening with aspiration windows
  for (s.rootDepth = startDepth; s.rootDepth < cap; ++s.rootDepth) {
    int delta = s.rootDepth < 4 ? MATE_SCORE : 5;
    int alpha = std::max(lastScore - delta, -MATE_SCORE);
    int beta = std::min(lastScore + delta, MATE_SCORE);
    while (true) {
      lastScore = search(s, alpha, beta, s.rootDepth, 0, false, true, MOVE_NONE);
      if (ending(s)) break;

      // Every finished call, fail-high and fail-low ones included, gives the
      // best move of its variation.
      s.bestPvLength = s.pvLength[0];
      std::memcpy(s.bestPv, s.pv[0], sizeof(Move) * size_t(s.bestPvLength));
      if (s.bestPvLength != 0 && s.bestPv[0] != MOVE_NONE) {
        best = s.bestPv[0];
        ponderMove = s.bestPvLength >= 2 ? s.bestPv[1] : MOVE_NONE;
      }

      int widened = delta + delta / 2 + 2;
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
    if (ending(s)) break;

    if (s.isMain) {
      nodeTotal = s.nodes.load(std::memory_order_relaxed);
      hitTotal = s.tbHits.load(std::memory_order_relaxed);
      for (uint32_t i = 0; i < s.helperCount; ++i) {
        nodeTotal += s.helpers[i].nodes.load(std::memory_order_relaxed);
        hitTotal += s.helpers[i].tbHits.load(std::memory_order_relaxed);
      }
      applyScoreDrop(s, lastScore);
      if (!(s.flags.load(std::memory_order_relaxed) & FLAG_SILENT))
        printInfo(s, s.rootDepth, s.selDepth, lastScore, s.pv[0], s.pvLength[0], best, nodeTotal, hitTotal, nps);
      // The speed printed with an iteration is the one measured after the
      // iteration before it.
      uint32_t elapsed = nowMs() - s.startTime.load(std::memory_order_relaxed);
      if (elapsed > 1000) nps = nodeTotal * 1000 / elapsed;
    }
    if (iterationShouldStop(s)) break;
  }

  finishHelpers(s);
  if (s.isMain) answer(s, {bestmoveLine(best, ponderMove)});
  s.ponderhitFlag.store(false, std::memory_order_relaxed);
  return s.nodes.load(std::memory_order_relaxed);
}
