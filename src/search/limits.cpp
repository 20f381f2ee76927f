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

// The time plan of a move. A side ahead on the clock, by at most
// LEAD_MAX_RATIO times the opponent's time, adds a LEAD_SHARE_DIVISOR-th of
// its lead; a share of the increment (INCREMENT_SHARE_DIVISOR) is counted
// for every move. Without a move count the hard budget is that plus a
// SUDDEN_DEATH_DIVISOR-th of the clock, and the soft one a
// SUDDEN_DEATH_SOFT_DIVISOR-th of it; with a count, the clock's share per
// move is stretched by MOVES_TO_GO_STRETCH and the soft budget is half the
// hard one.
constexpr uint32_t LEAD_MAX_RATIO = 5;
constexpr uint32_t LEAD_SHARE_DIVISOR = 10;
constexpr uint32_t INCREMENT_SHARE_DIVISOR = 2;
constexpr uint32_t SUDDEN_DEATH_DIVISOR = 10;
constexpr uint32_t SUDDEN_DEATH_SOFT_DIVISOR = 4;
constexpr double MOVES_TO_GO_STRETCH = 1.5;

// The budgets of the clock; a movetime beside it caps both, a movetime
// alone is both.
void computeBudgets(SearchLimits& l, bool clockGiven) {
  if (!clockGiven) {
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
  if (l.timeLeft != 0 && l.opponentTime != 0 && l.timeLeft > l.opponentTime &&
      l.timeLeft / l.opponentTime <= LEAD_MAX_RATIO)
    bonus = (l.timeLeft - l.opponentTime) / LEAD_SHARE_DIVISOR;

  const uint32_t incrementShare = l.increment / INCREMENT_SHARE_DIVISOR;
  if (l.movesToGo == 0) {
    l.hardTime = incrementShare + bonus + l.timeLeft / SUDDEN_DEATH_DIVISOR;
    l.softTime = l.hardTime / SUDDEN_DEATH_SOFT_DIVISOR;
  } else if (l.movesToGo == 1) {
    l.hardTime = (incrementShare + bonus + l.timeLeft) / 2;
    l.softTime = l.hardTime / 2;
  } else {
    uint32_t t = incrementShare + bonus + l.timeLeft / l.movesToGo;
    t = uint32_t(double(t) * MOVES_TO_GO_STRETCH);
    l.hardTime = std::min(l.timeLeft, t);
    l.softTime = l.hardTime / 2;
  }
  l.hardTime = std::min(l.hardTime, mostForTheMove);
  l.softTime = std::min(l.softTime, l.hardTime);
  if (l.moveTime != 0) {
    l.hardTime = std::min(l.hardTime, l.moveTime);
    l.softTime = std::min(l.softTime, l.moveTime);
  }
}

}  // namespace

bool parseGoLimits(SearchLimits& limits, const std::vector<std::string>& tokens, bool whiteToMove,
                   uint32_t moveOverhead) {
  limits = SearchLimits{};
  // A go with no limit at all searches until stop, like an infinite one.
  bool limited = false;
  bool clockGiven = false;
  for (size_t i = 1; i < tokens.size(); ++i) {
    const std::string& word = tokens[i];
    if (word == "infinite") {
      limits.infinite = true;
      continue;
    }
    const bool anyIncrement = word == "winc" || word == "binc";
    const bool ownIncrement = anyIncrement && (word == "winc") == whiteToMove;
    const bool clockWord = anyIncrement || word == "wtime" || word == "btime" || word == "movestogo";
    const bool takesValue = (clockWord && !anyIncrement) || ownIncrement || word == "depth" || word == "nodes" ||
                            word == "movetime" || word == "mate";
    limited = limited || clockWord || takesValue;
    clockGiven = clockGiven || clockWord;
    // The other side's increment is skipped; its value is skipped as an
    // unknown word.
    if (!takesValue) continue;
    if (i + 1 >= tokens.size()) return false;
    const std::string& value = tokens[++i];

    // A depth, node or mate limit of 0 or less is reached at once: the
    // search ends after the first iteration, which every answer comes from.
    // Read as no limit, it would leave a search that nothing but stop ends,
    // and the next go would wait for it for ever.
    if (word == "depth") {
      limits.depthLimit = std::max(parseInt(value), 1);
    } else if (word == "nodes") {
      limits.nodeLimit = std::max(readCount(value), 1u);
    } else if (word == "movetime") {
      limits.moveTime = readCount(value);
      limits.timed = true;
    } else if (word == "mate") {
      limits.mateIn = std::max(readCount(value), 1u);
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
  if (limits.infinite) {
    limits = SearchLimits{};
    limits.infinite = true;
    return true;
  }
  if (!limited) limits.infinite = true;
  limits.timed = limits.timed || clockGiven;
  // The time the GUI and the pipe lose on every move is off the clock.
  limits.timeLeft -= std::min(limits.timeLeft, moveOverhead);
  computeBudgets(limits, clockGiven);
  return true;
}
