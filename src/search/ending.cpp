#include "search/ending.h"

#include <algorithm>

#include "board/platform.h"
#include "search/report.h"
#include "search/searcher.h"

namespace {

// A falling score buys time from SCORE_DROP_DEPTH on: the soft budget grows
// by its whole again for every SCORE_DROP_PER_SOFT_BUDGET centipawns lost,
// to at most SCORE_DROP_MAX_STRETCH times itself.
constexpr int SCORE_DROP_DEPTH = 8;
constexpr double SCORE_DROP_PER_SOFT_BUDGET = 80.0;
constexpr double SCORE_DROP_MAX_STRETCH = 1.5;

}  // namespace

bool checkStop(Searcher& s) {
  if (searchEnding(s)) return true;

  const SearchLimits& l = s.limits;
  const uint64_t nodes = s.nodes.load(std::memory_order_relaxed);
  // The strength limit's budget counts from the second iteration on, so
  // there is always a searched move to play. A pondering search stops at
  // it too and waits for ponderhit, so pondering adds no strength.
  if (l.strengthNodes != 0 && s.rootDepth > 1 && nodes >= l.strengthNodes) {
    haltNow(s);
    return searchEnding(s);
  }
  // The go command's limits apply together; a ponder search keeps them for
  // the running search that ponderhit turns it into. A node limit counts
  // this Searcher's own nodes. A ponder search of a root the tables know
  // ends as soon as ponderhit has made it run: the tables' move is the
  // answer.
  if (limitsApply(s) && ((l.nodeLimit != 0 && nodes >= l.nodeLimit) || s.tableAnswer != MOVE_NONE)) haltNow(s);

  // The clock is read once every STOP_CHECK_INTERVAL calls, and on the first
  // call of a search because the counter starts one short of it.
  s.checkCounter = (s.checkCounter + 1) % STOP_CHECK_INTERVAL;
  if (s.checkCounter == 0) {
    const uint32_t now = nowMs();
    if (s.isMain) reportProgress(s, searchMs(s, now));
    // Helpers read the main search's clock too and halt the whole search
    // when its time is up: with more threads than cores, the main thread
    // may wait long for its turn, and the halted helpers give it the cores.
    Searcher& m = s.mainSearcher ? *s.mainSearcher : s;
    if (limitsApply(m) && timeSpent(m, m.limits.hardTime, now)) haltWholeSearch(m);
  }
  return searchEnding(s);
}

bool iterationShouldStop(Searcher& s, int score) {
  // A stop or a limit reached during the first iteration, which had to
  // finish, ends the search now.
  if (releaseEnding(s) && searchEnding(s)) return true;
  // While pondering the go command's limits and budgets stay as they were
  // handed, so the timed search after ponderhit starts from them.
  if (!limitsApply(s)) return false;
  SearchLimits& l = s.limits;
  // A falling score buys time, up to half the soft budget again per
  // iteration and never beyond the hard budget.
  if (s.rootDepth >= SCORE_DROP_DEPTH && l.lastScore > score) {
    double x = std::min(double(l.lastScore - score) / SCORE_DROP_PER_SOFT_BUDGET + 1.0, SCORE_DROP_MAX_STRETCH);
    int64_t extended = int64_t(double(l.softTime) * x);
    l.softTime = uint32_t(std::min(int64_t(l.hardTime), extended));
  }
  l.lastScore = score;

  const bool mateFound =
      l.mateIn != 0 && l.lastScore >= MATE_SCORE - int(2 * std::min(l.mateIn, uint32_t(MAX_PLY)) - 1);
  const bool depthReached = l.depthLimit != 0 && s.rootDepth >= l.depthLimit;
  // A spent node limit starts no iteration whose root node it cannot pay.
  const bool nodesSpent = l.nodeLimit != 0 && s.nodes.load(std::memory_order_relaxed) >= l.nodeLimit;
  const bool stop = mateFound || depthReached || nodesSpent || timeSpent(s, l.softTime, nowMs());
  if (stop) haltNow(s);
  return stop;
}
