// ThreadSanitizer checks these tests: the stop check reads flags that other threads set.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/platform.h"
#include "board/tokens.h"
#include "search/ending.h"
#include "search/limits.h"
#include "search/searcher.h"

namespace {

SearchLimits parsed(const std::string& line, bool whiteToMove = true) {
  SearchLimits limits;
  EXPECT_TRUE(parseGoLimits(limits, splitTokens(line), whiteToMove)) << line;
  return limits;
}

struct BudgetCase {
  const char* line;
  uint32_t hardTime;
  uint32_t softTime;
};

TEST(GoLimits, ClockBudgets) {
  const BudgetCase cases[] = {
      {"go wtime 60000 btime 60000 winc 1000", 6490, 1622},
      {"go wtime 300000 btime 100000 winc 2000", 50980, 12745},
      {"go wtime 10000 btime 5000 movestogo 20", 1477, 738},
      {"go wtime 3000 btime 3000 movestogo 1", 1450, 725},
      {"go wtime 150 btime 5000", 15, 3},
      {"go", 0, 0},
      // Two or more moves to go never plan beyond the clock that is left.
      {"go wtime 1000 winc 3000 movestogo 2", 900, 450},
      // A movetime caps both budgets of the clock, and is both alone; 0
      // means it was not given.
      {"go wtime 60000 movetime 500", 500, 500},
      {"go wtime 60000 movetime 3000", 3000, 1497},
      {"go wtime 1000 movetime 3000", 90, 22},
      {"go movetime 3000", 3000, 3000},
      {"go wtime 60000 btime 60000 winc 1000 movetime 0", 6490, 1622},
      // Black to move reads btime and binc; White's increment is skipped.
      {"go wtime 5000 btime 60000 winc 9000 binc 1000", 6490, 1622},
  };
  for (const BudgetCase& c : cases) {
    bool white = std::string(c.line).find("binc") == std::string::npos;
    SearchLimits l = parsed(c.line, white);
    EXPECT_EQ(l.hardTime, c.hardTime) << c.line;
    EXPECT_EQ(l.softTime, c.softTime) << c.line;
  }
}

// Whatever the increment and the moves to go, one move never plans beyond
// the clock that is left now, less a reserve: 100 ms, or half of a clock of
// 200 ms or less.
TEST(GoLimits, MoveTimeNeverExceedsTheClockLessTheReserve) {
  const uint32_t clocks[] = {0, 1, 2, 5, 10, 50, 99, 100, 150, 199, 200, 201, 250, 300, 1000, 5000, 60000, 3600000};
  const uint32_t increments[] = {0, 1, 10, 100, 1000, 5000, 60000, 1000000};
  const uint32_t movesToGo[] = {0, 1, 2, 3, 40};
  const uint32_t opponents[] = {0, 1, 100, 60000};
  for (uint32_t clock : clocks)
    for (uint32_t inc : increments)
      for (uint32_t mtg : movesToGo)
        for (uint32_t opponent : opponents) {
          std::string line = "go wtime " + std::to_string(clock) + " btime " + std::to_string(opponent) + " winc " +
                             std::to_string(inc) + " binc " + std::to_string(inc);
          if (mtg != 0) line += " movestogo " + std::to_string(mtg);
          SearchLimits l = parsed(line);
          const uint32_t most = clock <= 200 ? clock - clock / 2 : clock - 100;
          ASSERT_LE(l.hardTime, most) << line;
          ASSERT_LE(l.softTime, l.hardTime) << line;
          ASSERT_FALSE(l.infinite) << line;
        }
  // The case that lost on time: 100 ms on the clock and a 1 s increment.
  SearchLimits l = parsed("go wtime 100 btime 100 winc 1000 binc 1000");
  EXPECT_EQ(l.hardTime, 50u);
  EXPECT_EQ(l.softTime, 50u);
}

// Move Overhead comes off the clock before the planning, and never takes it
// below zero.
TEST(GoLimits, MoveOverheadComesOffTheClock) {
  struct Case {
    const char* line;
    uint32_t overhead;
    uint32_t timeLeft;
    uint32_t hardTime;
  };
  const Case cases[] = {
      {"go wtime 60000 btime 60000 winc 1000", 0, 59900, 6490},
      {"go wtime 60000 btime 60000 winc 1000", 1000, 58900, 6390},
      {"go wtime 150 btime 150", 100, 50, 5},
      {"go wtime 150 btime 150 winc 1000", 5000, 0, 0},
      {"go movetime 500 wtime 100", 5000, 0, 0},
  };
  for (const Case& c : cases) {
    SearchLimits l;
    ASSERT_TRUE(parseGoLimits(l, splitTokens(c.line), true, c.overhead));
    EXPECT_EQ(l.timeLeft, c.timeLeft) << c.line << " overhead " << c.overhead;
    EXPECT_EQ(l.hardTime, c.hardTime) << c.line << " overhead " << c.overhead;
  }
}

// A go with no limit searches until stop; any clock word, even one for the
// other side only, makes it a timed search.
TEST(GoLimits, BareGoIsInfinite) {
  for (const char* line : {"go", "go ponder", "go searchmoves e2e4"}) EXPECT_TRUE(parsed(line).infinite) << line;
  for (const char* line : {"go btime 1000", "go binc 10", "go movestogo 5", "go wtime 0"})
    EXPECT_FALSE(parsed(line).infinite) << line;
}

// Every word is read wherever it stands, and each limit is kept beside the
// others; "infinite" sets them all aside.
TEST(GoLimits, WordsInAnyOrderAllApply) {
  struct Case {
    const char* line;
    int depth;
    uint32_t nodes;
    uint32_t mate;
    uint32_t moveTime;
    uint32_t timeLeft;
    bool timed;
    bool infinite;
  };
  const Case cases[] = {
      {"go depth 5 wtime 1000", 5, 0, 0, 0, 900, true, false},
      {"go wtime 1000 btime 1000 depth 5", 5, 0, 0, 0, 900, true, false},
      {"go nodes 20000 movetime 40", 0, 20000, 0, 40, 0, true, false},
      {"go movetime 40 nodes 20000 depth 7 mate 3", 7, 20000, 3, 40, 0, true, false},
      {"go mate 4 wtime 5000 btime 5000", 0, 0, 4, 0, 4900, true, false},
      {"go depth 9", 9, 0, 0, 0, 0, false, false},
      {"go nodes 300", 0, 300, 0, 0, 0, false, false},
      {"go mate 2", 0, 0, 2, 0, 0, false, false},
      {"go infinite depth 5", 0, 0, 0, 0, 0, false, true},
      {"go depth 5 nodes 10 infinite wtime 1000", 0, 0, 0, 0, 0, false, true},
      // Unknown words and "ponder" anywhere are skipped.
      {"go ponder searchmoves e2e4 movetime 300", 0, 0, 0, 300, 0, true, false},
  };
  for (const Case& c : cases) {
    SearchLimits l = parsed(c.line);
    EXPECT_EQ(l.depthLimit, c.depth) << c.line;
    EXPECT_EQ(l.nodeLimit, c.nodes) << c.line;
    EXPECT_EQ(l.mateIn, c.mate) << c.line;
    EXPECT_EQ(l.moveTime, c.moveTime) << c.line;
    EXPECT_EQ(l.timeLeft, c.timeLeft) << c.line;
    EXPECT_EQ(l.timed, c.timed) << c.line;
    EXPECT_EQ(l.infinite, c.infinite) << c.line;
  }
}

// Only a stop ends an infinite search, or a mate search with nothing beside
// it; every other limit ends a search by itself.
TEST(GoLimits, EndsOnlyOnStop) {
  for (const char* line : {"go infinite", "go", "go mate 3", "go infinite wtime 100"})
    EXPECT_TRUE(endsOnlyOnStop(parsed(line))) << line;
  for (const char* line : {"go mate 3 wtime 100", "go mate 3 depth 9", "go mate 3 nodes 1000", "go mate 3 movetime 50",
                           "go depth 40", "go btime 100"})
    EXPECT_FALSE(endsOnlyOnStop(parsed(line))) << line;
}

TEST(GoLimits, OtherSidesIncrementIsSkippedWithItsValue) {
  SearchLimits l = parsed("go winc 500 wtime 1000", false);
  EXPECT_EQ(l.increment, 0u);
  EXPECT_EQ(l.timeLeft, 0u);
  EXPECT_EQ(l.opponentTime, 1000u);
}

TEST(GoLimits, ValueWordWithoutValueIsInvalid) {
  for (const char* line :
       {"go depth", "go wtime", "go wtime 1000 btime", "go nodes", "go movetime", "go movestogo", "go winc"}) {
    SearchLimits l;
    EXPECT_FALSE(parseGoLimits(l, splitTokens(line), true)) << line;
  }
  // The skipped increment of the other side takes no value.
  SearchLimits l;
  EXPECT_TRUE(parseGoLimits(l, splitTokens("go winc"), false));
  EXPECT_TRUE(parseGoLimits(l, splitTokens("go binc"), true));
}

TEST(GoLimits, NegativeAndNonNumericValuesReadAsZero) {
  SearchLimits l = parsed("go wtime -120 btime -5 winc -10 movestogo -3");
  EXPECT_EQ(l.timeLeft, 0u);
  EXPECT_EQ(l.opponentTime, 0u);
  EXPECT_EQ(l.increment, 0u);
  EXPECT_EQ(l.movesToGo, 0u);
  EXPECT_EQ(l.hardTime, 0u);
  EXPECT_EQ(l.softTime, 0u);

  EXPECT_EQ(parsed("go movetime -5").moveTime, 0u);
  // A limit of 0 or less is reached at once, never read as no limit.
  EXPECT_EQ(parsed("go nodes -1").nodeLimit, 1u);
  EXPECT_EQ(parsed("go nodes 0").nodeLimit, 1u);
  EXPECT_EQ(parsed("go depth 0").depthLimit, 1);
  EXPECT_EQ(parsed("go depth -3").depthLimit, 1);
  EXPECT_EQ(parsed("go mate 0").mateIn, 1u);
  EXPECT_EQ(parsed("go wtime 1000 btime -7", false).timeLeft, 0u);
  EXPECT_EQ(parsed("go wtime abc").timeLeft, 0u);
  EXPECT_EQ(parsed("go wtime 2500ms").timeLeft, 2400u);
}

TEST(GoLimits, ParsingResetsTheRecord) {
  SearchLimits l = parsed("go infinite");
  ASSERT_TRUE(parseGoLimits(l, splitTokens("go depth 3"), true));
  EXPECT_FALSE(l.infinite);
  EXPECT_EQ(l.depthLimit, 3);
}

class CheckStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s->startTime = s->clockStart = nowMs();
    s->flags = FLAG_TIMED;
  }
  std::unique_ptr<Searcher> s = std::make_unique<Searcher>();
};

TEST_F(CheckStopTest, NodeLimitHaltsAtTheLimit) {
  s->limits.nodeLimit = 10000;
  s->nodes = 9999;
  for (int i = 0; i < 3000; ++i) ASSERT_FALSE(checkStop(*s));
  s->nodes = 10000;
  EXPECT_TRUE(checkStop(*s));
  EXPECT_TRUE(s->flags & FLAG_HALT);
}

TEST_F(CheckStopTest, ClockIsReadOnFirstCallThenEvery1024) {
  s->limits.timed = true;
  s->limits.hardTime = 0;
  EXPECT_TRUE(checkStop(*s));  // counter starts at 1023

  s->flags = FLAG_TIMED;
  s->checkCounter = 0;
  for (int i = 1; i < 1024; ++i) ASSERT_FALSE(checkStop(*s)) << "call " << i;
  EXPECT_TRUE(checkStop(*s));
}

// The clock ends a timed search whatever other limits stand beside it; a
// search without clock words, or an infinite or pondering one, never reads it.
TEST_F(CheckStopTest, ClockEndsEveryTimedSearch) {
  s->limits.hardTime = 0;
  struct Case {
    const char* what;
    uint8_t flags;
    bool timed;
    bool infinite;
    int depthLimit;
    uint32_t nodeLimit;
    uint32_t mateIn;
    bool halts;
  };
  const Case cases[] = {
      {"clock alone", FLAG_TIMED, true, false, 0, 0, 0, true},
      {"clock and depth", FLAG_TIMED, true, false, 40, 0, 0, true},
      {"clock and nodes", FLAG_TIMED, true, false, 0, 100000000, 0, true},
      {"clock and mate", FLAG_TIMED, true, false, 0, 0, 10, true},
      {"depth alone", FLAG_TIMED, false, false, 8, 0, 0, false},
      {"pondering", FLAG_INFINITE, true, false, 40, 0, 0, false},
      {"infinite limits", FLAG_TIMED, true, true, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    s->flags = c.flags;
    s->limits.timed = c.timed;
    s->limits.infinite = c.infinite;
    s->limits.depthLimit = c.depthLimit;
    s->limits.nodeLimit = c.nodeLimit;
    s->limits.mateIn = c.mateIn;
    s->checkCounter = 1023;
    EXPECT_EQ(checkStop(*s), c.halts) << c.what;
  }
}

// After ponderhit the budgets count from the ponderhit, not from the go.
TEST_F(CheckStopTest, BudgetsCountFromTheClockStart) {
  s->limits.timed = true;
  s->limits.hardTime = s->limits.softTime = 5000;
  s->startTime = nowMs() - 60000;
  s->rootDepth = 9;
  EXPECT_FALSE(checkStop(*s));
  EXPECT_FALSE(iterationShouldStop(*s, 0));
  s->clockStart = nowMs() - 6000;
  s->checkCounter = 1023;
  EXPECT_TRUE(iterationShouldStop(*s, 0));
  s->flags = FLAG_TIMED;
  EXPECT_TRUE(checkStop(*s));
}

TEST(SearchClock, ElapsedTimeIsNeverNegative) {
  struct Case {
    uint32_t start, now, elapsed;
  };
  const Case cases[] = {
      {1000, 1000, 0}, {1000, 1250, 250}, {1001, 1000, 0}, {1000, 0, 0}, {0xFFFFFFF0u, 0x10, 0x20},
  };
  for (const Case& c : cases) EXPECT_EQ(msSince(c.start, c.now), c.elapsed) << c.start << " to " << c.now;
}

// The stop tests read now before the clock start; a ponderhit that moves
// the start in between leaves a start later than now, which is no time
// spent: neither test may end the search for it, on the main Searcher or a
// helper.
TEST_F(CheckStopTest, AClockStartLaterThanNowSpendsNoTime) {
  s->limits.timed = true;
  s->limits.hardTime = s->limits.softTime = 1000;
  s->rootDepth = 9;
  s->clockStart = nowMs() + 1;
  EXPECT_FALSE(checkStop(*s));
  EXPECT_FALSE(s->flags & FLAG_HALT);
  EXPECT_FALSE(iterationShouldStop(*s, 0));

  auto helper = std::make_unique<Searcher>();
  helper->mainSearcher = s.get();
  helper->flags = FLAG_TIMED;
  helper->limits.infinite = true;
  EXPECT_FALSE(checkStop(*helper));
  EXPECT_FALSE(s->flags & FLAG_HALT);
}

TEST_F(CheckStopTest, StopAndHaltBitsEndTheSearch) {
  s->limits.infinite = true;
  for (uint8_t bit : {FLAG_STOP, FLAG_HALT}) {
    s->flags = FLAG_INFINITE | bit;
    EXPECT_TRUE(checkStop(*s)) << int(bit);
  }
}

// A ponder search keeps the limits of its go command; they apply once
// ponderhit has made the search timed, and not before.
TEST_F(CheckStopTest, PonderSearchAppliesItsLimitsOnlyAfterPonderhit) {
  s->limits.nodeLimit = 500;
  s->nodes = 600;
  s->flags = FLAG_INFINITE;
  EXPECT_FALSE(checkStop(*s));
  s->limits.nodeLimit = 0;
  s->limits.timed = true;
  s->limits.hardTime = 0;
  s->checkCounter = 1023;
  EXPECT_FALSE(checkStop(*s));
  s->limits.depthLimit = 1;
  s->rootDepth = 9;
  EXPECT_FALSE(iterationShouldStop(*s, 0));
  // Nor does a falling score stretch the budgets while pondering.
  s->limits.softTime = 100;
  EXPECT_FALSE(iterationShouldStop(*s, -500));
  EXPECT_EQ(s->limits.softTime, 100u);
  EXPECT_EQ(s->limits.lastScore, 0);

  s->flags = FLAG_TIMED;  // ponderhit
  EXPECT_TRUE(iterationShouldStop(*s, 0));
  s->flags = FLAG_TIMED;
  s->limits.depthLimit = 0;
  s->limits.nodeLimit = 500;
  EXPECT_TRUE(checkStop(*s));
}

TEST(ScoreDrop, ExtendsSoftTimeFromDepthEightUpToTheHardTime) {
  auto s = std::make_unique<Searcher>();
  SearchLimits& l = s->limits;
  l.hardTime = 5000;
  l.softTime = 1000;
  l.lastScore = 100;

  // No limit ends this search, so each iteration only moves the budget.
  s->rootDepth = 7;
  EXPECT_FALSE(iterationShouldStop(*s, 0));
  EXPECT_EQ(l.softTime, 1000u);
  EXPECT_EQ(l.lastScore, 0);

  s->rootDepth = 8;
  l.lastScore = 100;
  EXPECT_FALSE(iterationShouldStop(*s, 80));  // x = 20 / 80 + 1
  EXPECT_EQ(l.softTime, 1250u);
  EXPECT_FALSE(iterationShouldStop(*s, 90));  // rising: unchanged
  EXPECT_EQ(l.softTime, 1250u);
  EXPECT_FALSE(iterationShouldStop(*s, -400));  // x capped at 1.5, drops compound
  EXPECT_EQ(l.softTime, 1875u);

  l.hardTime = 2000;
  EXPECT_FALSE(iterationShouldStop(*s, -1000));
  EXPECT_EQ(l.softTime, 2000u);
  EXPECT_EQ(l.lastScore, -1000);
}

// After an iteration the search ends at the first limit reached, whichever
// others stand beside it.
TEST(IterationEnd, FirstLimitReachedEndsTheSearch) {
  auto s = std::make_unique<Searcher>();
  struct Case {
    const char* what;
    bool infinite;
    bool timed;
    int depthLimit;
    uint32_t nodeLimit;
    uint32_t softTime;
    uint32_t mateIn;
    int lastScore;
    int rootDepth;
    bool stops;
  };
  const Case cases[] = {
      {"infinite beats depth", true, false, 3, 0, 0, 0, 0, 9, false},
      {"depth reached", false, false, 5, 0, 0, 0, 0, 5, true},
      {"depth not reached, no clock", false, false, 5, 0, 0, 0, 0, 4, false},
      {"depth not reached, soft time used up", false, true, 40, 0, 0, 0, 0, 4, true},
      {"depth reached, soft time left", false, true, 5, 0, 1000000, 0, 0, 5, true},
      {"nodes left", false, false, 0, 100, 0, 0, 0, 9, false},
      {"nodes spent", false, false, 0, 10, 0, 0, 0, 9, true},
      {"nodes left, soft time used up", false, true, 0, 100, 0, 0, 0, 9, true},
      {"soft time used up", false, true, 0, 0, 0, 0, 0, 1, true},
      {"soft time left", false, true, 0, 0, 1000000, 0, 0, 1, false},
      {"mate in 2 found for mate 2", false, false, 0, 0, 0, 2, MATE_SCORE - 3, 9, true},
      {"mate in 3 found for mate 2", false, false, 0, 0, 0, 2, MATE_SCORE - 5, 9, false},
      {"mate not found, soft time used up", false, true, 0, 0, 0, 2, 0, 9, true},
  };
  for (const Case& c : cases) {
    s->flags = FLAG_TIMED;
    s->startTime = s->clockStart = nowMs();
    s->nodes = 50;
    s->limits = SearchLimits{};
    s->limits.infinite = c.infinite;
    s->limits.timed = c.timed;
    s->limits.depthLimit = c.depthLimit;
    s->limits.nodeLimit = c.nodeLimit;
    s->limits.softTime = c.softTime;
    s->limits.mateIn = c.mateIn;
    s->limits.lastScore = c.lastScore;
    s->rootDepth = c.rootDepth;
    EXPECT_EQ(iterationShouldStop(*s, c.lastScore), c.stops) << c.what;
    EXPECT_EQ(bool(s->flags & FLAG_HALT), c.stops) << c.what;
  }
}

}  // namespace
