/*
 * Turns search state into UCI info lines and hands them to printLine. Results take one path:
 * reportResult gathers score, clock, table use and thread totals into an InfoLine, and formatInfo
 * renders it. The multi-line and failed-aspiration reports add their own conditions and then call
 * that path, while progress and current-move lines are built directly. Nothing is printed when
 * searchSilent holds, and the delayed reports also compare the search clock with REPORT_DELAY_MS.
 */
#include "search/report.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board/movetext.h"
#include "board/platform.h"
#include "search/searcher.h"
#include "search/tt.h"

namespace {

// Progress and current-move lines start after this much search time.
constexpr uint32_t REPORT_DELAY_MS = 1000;

// Time counts as at least 1 ms, so a search that has just begun does not divide by zero: 500 nodes
// at 0 ms give 500000.
uint64_t nodesPerSecond(uint64_t nodes, uint32_t elapsed) { return nodes * 1000 / std::max<uint32_t>(elapsed, 1); }

// The node and tablebase-hit counts of the main Searcher and its helpers.
void totals(const Searcher& main, uint64_t& nodes, uint64_t& tbHits) {
  // The counters are loaded one after another, so the sums are a running figure, not one exact
  // instant.
  nodes = main.nodes.load(std::memory_order_relaxed);
  tbHits = main.tbHits.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < main.helperCount; ++i) {
    nodes += main.helpers[i].nodes.load(std::memory_order_relaxed);
    tbHits += main.helpers[i].tbHits.load(std::memory_order_relaxed);
  }
}

}  // namespace

std::string formatInfo(const InfoLine& info) {
  char buffer[256];
  int n = std::snprintf(buffer, sizeof buffer, "info depth %d seldepth %d", info.depth, info.selDepth);
  if (info.multiPv > 0) n += std::snprintf(buffer + n, sizeof buffer - n, " multipv %d", info.multiPv);
  // A mate score is MATE_SCORE less the plies to mate, while UCI counts moves: mating in 3 plies
  // gives 3 / 2 + 1 = 2, and being mated in 4 gives 4 / 2 = 2 after the minus sign.
  if (std::abs(info.score) < MATE_BOUND)
    n += std::snprintf(buffer + n, sizeof buffer - n, " score cp %d", info.score);
  else if (info.score > 0)
    n += std::snprintf(buffer + n, sizeof buffer - n, " score mate %d", (MATE_SCORE - info.score) / 2 + 1);
  else
    n += std::snprintf(buffer + n, sizeof buffer - n, " score mate -%d", (MATE_SCORE + info.score) / 2);
  n += std::snprintf(buffer + n, sizeof buffer - n, "%s", info.bound);
  if (info.showWdl)
    n += std::snprintf(buffer + n, sizeof buffer - n, " wdl %d %d %d", info.wdl.win, info.wdl.draw, info.wdl.loss);
  std::snprintf(buffer + n, sizeof buffer - n, " time %u nodes %llu tbhits %llu nps %llu hashfull %d",
                unsigned(info.elapsed), (unsigned long long)info.nodes, (unsigned long long)info.tbHits,
                (unsigned long long)nodesPerSecond(info.nodes, info.elapsed), info.hashfull);

  // An empty variation shows the best move alone.
  const Move* moves = info.pvLength > 0 ? info.pv : &info.best;
  // The variation's length varies, so it goes into a growing string instead of the fixed buffer.
  std::string line = buffer;
  line += " pv";
  for (int i = 0; i < std::max(info.pvLength, 1); ++i)
    line += " " + (info.root ? moveText(moves[i], *info.root) : moveToUci(moves[i]));
  return line;
}

void reportResult(Searcher& main, int depth, int score, const char* bound, const Move* pv, int pvLength, Move best,
                  int multiPv) {
  if (searchSilent(main)) return;
  // At a root the tables know, a line shows their score for its move, which
  // is exact, unless the search has proved a mate.
  if (main.tableMoveCount > 0 && std::abs(score) < MATE_BOUND) {
    score = tableScore(tableResult(main, pvLength > 0 ? pv[0] : best));
    bound = "";
  }
  InfoLine info;
  info.elapsed = searchMs(main, nowMs());
  info.depth = depth;
  info.selDepth = main.selDepth;
  info.score = score;
  info.bound = bound;
  totals(main, info.nodes, info.tbHits);
  info.hashfull = hashfull();
  info.pv = pv;
  info.pvLength = pvLength;
  info.best = best;
  info.multiPv = multiPv;
  info.showWdl = main.showWdl;
  // Must follow the tablebase replacement above, so that the chances match the score shown.
  if (info.showWdl) info.wdl = winDrawLoss(score, wdlMaterial(main.position));
  info.root = &main.position;
  printLine(formatInfo(info));
}

void reportFailedAspiration(Searcher& main, int depth, int score, const char* bound, const Move* pv, int pvLength,
                            Move best, int multiPv) {
  if (searchMs(main, nowMs()) >= REPORT_DELAY_MS) reportResult(main, depth, score, bound, pv, pvLength, best, multiPv);
}

void reportLines(Searcher& main, int finished, int lineCount, int shownDepth) {
  int number = 0;
  for (int i = 0; i < finished; ++i) {
    const RootLine& l = main.lines[i];
    reportResult(main, main.rootDepth, l.score, "", l.moves, l.length, l.moves[0], ++number);
  }
  // The numbering carries on from the finished lines and stops at lineCount. With three lines, A,
  // B, C shown before and D just finished, the output is D, A, B; had B finished instead, it is B,
  // A, C. A shownDepth of 0 leaves shownLines unread.
  for (int i = 0; i < lineCount && number < lineCount && shownDepth > 0; ++i) {
    const RootLine& l = main.shownLines[i];
    const RootLine* begin = main.lines;
    const RootLine* end = begin + finished;
    if (std::find_if(begin, end, [&](const RootLine& f) { return f.moves[0] == l.moves[0]; }) == end)
      reportResult(main, shownDepth, l.score, "", l.moves, l.length, l.moves[0], ++number);
  }
}

void reportLinesSoFar(Searcher& main, int finished, int lineCount, int shownDepth) {
  if (!searchSilent(main) && searchMs(main, nowMs()) >= REPORT_DELAY_MS)
    reportLines(main, finished, lineCount, shownDepth);
}

void reportProgress(Searcher& main, uint32_t elapsed) {
  if (searchSilent(main) || elapsed < REPORT_DELAY_MS || elapsed - main.lastReport < REPORT_DELAY_MS) return;
  // Holds the actual time, so a late call shifts the next one: a line at 2300 ms allows another
  // from 3300.
  main.lastReport = elapsed;
  uint64_t nodes, tbHits;
  totals(main, nodes, tbHits);
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "info depth %d seldepth %d time %u nodes %llu tbhits %llu nps %llu hashfull %d",
                main.rootDepth, main.selDepth, unsigned(elapsed), (unsigned long long)nodes, (unsigned long long)tbHits,
                (unsigned long long)nodesPerSecond(nodes, elapsed), hashfull());
  printLine(buffer);
}

// The search passes its legal-move count plus pvLine, so with pvLine 1 the first legal move is
// number 2.
void reportCurrentMove(Searcher& main, Move m, int number) {
  if (searchSilent(main) || searchMs(main, nowMs()) < REPORT_DELAY_MS) return;
  printLine("info depth " + std::to_string(main.rootDepth) + " currmove " + moveText(m, main.position) +
            " currmovenumber " + std::to_string(number));
}
