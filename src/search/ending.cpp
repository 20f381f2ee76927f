#include "search/ending.h"

#include <algorithm>

#include "board/platform.h"
#include "search/searcher.h"

bool checkStop(Searcher& s) {
  uint8_t f = s.flags.load(std::memory_order_relaxed);
  if (f & FLAG_ENDING) return true;

  const SearchLimits& l = s.limits;
  // A node limit counts this Searcher's own nodes; the clock is not read.
  // A ponder search keeps the limits of its go command, which apply only
  // once ponderhit has turned FLAG_INFINITE into FLAG_TIMED.
  if (!(f & FLAG_INFINITE) && !l.infinite && l.depthLimit == 0 && l.nodeLimit != 0) {
    if (s.nodes.load(std::memory_order_relaxed) >= l.nodeLimit) s.flags.fetch_or(FLAG_HALT, std::memory_order_relaxed);
    return searchEnding(s);
  }

  // The clock is read once every 1024 calls, and on the first call of a
  // search because the counter starts at 1023.
  s.checkCounter = (s.checkCounter + 1) % 1024;
  if (s.checkCounter == 0) {
    uint32_t elapsed = nowMs() - s.startTime.load(std::memory_order_relaxed);
    bool clockLimited = !l.infinite && l.depthLimit == 0 && l.nodeLimit == 0 && l.mateIn == 0;
    if ((s.flags.load(std::memory_order_relaxed) & FLAG_TIMED) && clockLimited && elapsed >= l.hardTime)
      s.flags.fetch_or(FLAG_HALT, std::memory_order_relaxed);
  }
  return searchEnding(s);
}

void applyScoreDrop(Searcher& s, int score) {
  SearchLimits& l = s.limits;
  // While pondering the go command's budgets stay as they were handed, so
  // the timed search after ponderhit starts from them.
  if (s.flags.load(std::memory_order_relaxed) & FLAG_INFINITE) return;
  // A falling score buys time, up to half the soft budget again per
  // iteration and never beyond the hard budget.
  if (s.rootDepth >= 8 && l.lastScore > score) {
    double x = std::min(double(l.lastScore - score) / 80.0 + 1.0, 1.5);
    int64_t extended = int64_t(double(l.softTime) * x);
    l.softTime = uint32_t(std::min(int64_t(l.hardTime), extended));
  }
  l.lastScore = score;
}

bool iterationShouldStop(Searcher& s) {
  const SearchLimits& l = s.limits;
  bool stop;
  if (l.infinite || (s.flags.load(std::memory_order_relaxed) & FLAG_INFINITE))
    stop = false;
  else if (l.mateIn != 0 && l.lastScore >= MATE_SCORE - int(2 * std::min(l.mateIn, uint32_t(MAX_PLY)) - 1))
    stop = true;  // a mate in mateIn moves or less
  else if (l.depthLimit != 0)
    stop = s.rootDepth >= l.depthLimit;
  else if (l.nodeLimit == 0 && l.mateIn == 0)
    stop = nowMs() - s.startTime.load(std::memory_order_relaxed) >= l.softTime;
  else
    stop = false;
  if (stop) s.flags.fetch_or(FLAG_HALT, std::memory_order_relaxed);
  return stop;
}
