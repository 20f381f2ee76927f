#include "search/limits.h"

#include <algorithm>

#include "board/tokens.h"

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
