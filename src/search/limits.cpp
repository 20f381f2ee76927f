#include "search/limits.h"

#include <algorithm>

#include "board/platform.h"
#include "board/tokens.h"
#include "search/searcher.h"

SearchLimits goLimits;

namespace {

// Clock, increment and count values are unsigned; the negative clock some
// interfaces send once a flag has fallen means no time at all.
uint32_t readCount(const std::string& text) {
  int32_t value = parseInt(text);
  return value < 0 ? 0 : uint32_t(value);
}

// Kept off the clock against transmission and scheduling delays: all of it
// when the clock holds more than twice as much, else half the clock.
constexpr uint32_t TIME_RESERVE_MS = 100;

void computeBudgets(SearchLimits& l) {
  if (l.moveTime != 0) {
    l.hardTime = l.softTime = l.moveTime;
    return;
  }
  // The most one move may take: what is on the clock now, less the reserve.
  // An increment arrives only after the move, so it never raises this.
  const uint32_t clockNow = l.timeLeft;
  const uint32_t mostForTheMove = clockNow - std::min(TIME_RESERVE_MS, clockNow / 2);
  if (l.timeLeft > 2 * TIME_RESERVE_MS) l.timeLeft -= TIME_RESERVE_MS;

  // Ahead on the clock but not hopelessly: spend part of the lead.
  uint32_t bonus = 0;
  if (l.timeLeft != 0 && l.opponentTime != 0 && l.timeLeft > l.opponentTime && l.timeLeft / l.opponentTime <= 5)
    bonus = (l.timeLeft - l.opponentTime) / 10;

  if (l.movesToGo == 0) {
    l.hardTime = l.increment / 2 + bonus + l.timeLeft / 10;
    l.softTime = l.hardTime / 4;
  } else if (l.movesToGo == 1) {
    l.hardTime = (l.increment / 2 + bonus + l.timeLeft) / 2;
    l.softTime = l.hardTime / 2;
  } else {
    uint32_t t = l.increment / 2 + bonus + l.timeLeft / l.movesToGo;
    t = uint32_t(double(t) * 1.5);
    l.hardTime = std::min(l.timeLeft, t);
    l.softTime = l.hardTime / 2;
  }
  l.hardTime = std::min(l.hardTime, mostForTheMove);
  l.softTime = std::min(l.softTime, l.hardTime);
}

bool ending(const Searcher& s) { return s.flags.load(std::memory_order_relaxed) & FLAG_ENDING; }

}  // namespace

bool parseGoLimits(SearchLimits& limits, const std::vector<std::string>& tokens, bool whiteToMove,
                   uint32_t moveOverhead) {
  limits = SearchLimits{};
  // A go with no limit at all searches until stop, like an infinite one.
  bool limited = false;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string& word = tokens[i];
    if (word == "infinite") {
      limits.infinite = true;
      break;
    }
    bool ownIncrement = (word == "winc" && whiteToMove) || (word == "binc" && !whiteToMove);
    bool takesValue = ownIncrement || word == "depth" || word == "nodes" || word == "movetime" ||
                      word == "movestogo" || word == "wtime" || word == "btime" || word == "mate";
    limited = limited || takesValue || word == "winc" || word == "binc";
    if (!takesValue) continue;
    if (i + 1 >= tokens.size()) return false;
    const std::string& value = tokens[++i];

    // depth, nodes and movetime end the walk: later words are not read.
    if (word == "depth") {
      limits.depthLimit = parseInt(value);
      break;
    }
    if (word == "nodes") {
      limits.nodeLimit = readCount(value);
      break;
    }
    if (word == "movetime") {
      limits.moveTime = readCount(value);
      break;
    }
    if (word == "mate") {
      limits.mateIn = readCount(value);
    } else if (word == "movestogo") {
      limits.movesToGo = readCount(value);
    } else if (ownIncrement) {
      limits.increment = readCount(value);
    } else if ((word == "wtime") == whiteToMove) {
      limits.timeLeft = readCount(value);
    } else {
      limits.opponentTime = readCount(value);
    }
  }
  if (!limited) limits.infinite = true;
  // The time the GUI and the pipe lose on every move is off the clock.
  limits.timeLeft -= std::min(limits.timeLeft, moveOverhead);
  computeBudgets(limits);
  return true;
}

bool checkStop(Searcher& s) {
  uint8_t f = s.flags.load(std::memory_order_relaxed);
  if (f & FLAG_ENDING) return true;

  const SearchLimits& l = s.limits;
  // A node limit counts this Searcher's own nodes; the clock is not read.
  // A ponder search keeps the limits of its go command, which apply only
  // once ponderhit has turned FLAG_INFINITE into FLAG_TIMED.
  if (!(f & FLAG_INFINITE) && !l.infinite && l.depthLimit == 0 && l.nodeLimit != 0) {
    if (s.nodes.load(std::memory_order_relaxed) >= l.nodeLimit) s.flags.fetch_or(FLAG_HALT, std::memory_order_relaxed);
    return ending(s);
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
  return ending(s);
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
