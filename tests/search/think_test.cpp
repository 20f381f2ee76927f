// ThreadSanitizer checks these tests: a search as the search thread runs it, with the shared table and flags.
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/movetext.h"
#include "board/position.h"
#include "board/tokens.h"
#include "board/zobrist.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/report.h"
#include "search/searcher.h"
#include "search/think.h"
#include "search/tt.h"
#include "support/lines.h"
#include "support/shared_files.h"
#include "support/syzygy.h"
#include "tablebase/tablebase.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

InfoLine lineOf(int depth, int selDepth, int score, uint32_t elapsed, uint64_t nodes, uint64_t tbHits, const Move* pv,
                int pvLength, Move best) {
  InfoLine info;
  info.depth = depth;
  info.selDepth = selDepth;
  info.score = score;
  info.elapsed = elapsed;
  info.nodes = nodes;
  info.tbHits = tbHits;
  info.pv = pv;
  info.pvLength = pvLength;
  info.best = best;
  return info;
}

TEST(InfoLine, ScoreForms) {
  struct Case {
    int score;
    const char* text;
  };
  const Case cases[] = {
      {35, " score cp 35 "},         {-12, " score cp -12 "},     {32638, " score cp 32638 "},
      {-32638, " score cp -32638 "}, {22632, " score cp 22632 "}, {32766, " score mate 1 "},
      {32764, " score mate 2 "},     {32762, " score mate 3 "},   {32639, " score mate 65 "},
      {-32765, " score mate -1 "},   {-32763, " score mate -2 "}, {-32639, " score mate -64 "},
  };
  const Move e2e4 = makeMoveWord(52, 36, 0, 0, PAWN | WHITE);
  for (const Case& c : cases) {
    std::string line = formatInfo(lineOf(3, 5, c.score, 12, 345, 0, &e2e4, 1, e2e4));
    EXPECT_NE(line.find(c.text), std::string::npos) << c.score << ": " << line;
  }
}

// The speed is computed when the line is written; a search of no measurable
// time counts as one millisecond.
TEST(InfoLine, PartsInOrderWithSpeedAndTableUse) {
  const Move pv[] = {makeMoveWord(52, 36, 0, 0, PAWN | WHITE), makeMoveWord(12, 28, 0, 0, PAWN | BLACK)};
  InfoLine info = lineOf(7, 11, 17, 1500, 123456789012ULL, 3, pv, 2, pv[0]);
  info.hashfull = 417;
  EXPECT_EQ(formatInfo(info),
            "info depth 7 seldepth 11 score cp 17 time 1500 nodes 123456789012 tbhits 3 nps "
            "82304526008 hashfull 417 pv e2e4 e7e5");
  info.bound = " lowerbound";
  info.elapsed = 0;
  info.nodes = 900;
  EXPECT_EQ(formatInfo(info),
            "info depth 7 seldepth 11 score cp 17 lowerbound time 0 nodes 900 tbhits 3 nps 900000 hashfull 417 pv "
            "e2e4 e7e5");
  info.showWdl = true;
  info.wdl = {612, 301, 87};
  EXPECT_EQ(formatInfo(info),
            "info depth 7 seldepth 11 score cp 17 lowerbound wdl 612 301 87 time 0 nodes 900 tbhits 3 nps 900000 "
            "hashfull 417 pv e2e4 e7e5");
  // An empty variation shows the best move instead.
  EXPECT_EQ(formatInfo(lineOf(1, 1, 0, 2, 1, 0, pv, 0, pv[1])),
            "info depth 1 seldepth 1 score cp 0 time 2 nodes 1 tbhits 0 nps 500 hashfull 0 pv e7e5");
}

class ThinkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(allocateClusters(65536)); }

  void SetUp() override {
    clear(1);
    s->isMain = true;
    s->tbProbeDepth = 1;
  }

  // Runs one search on the calling thread as the search thread would and
  // returns what it printed.
  std::vector<std::string> run(const std::string& fen, const std::string& go, uint64_t* nodes = nullptr) {
    EXPECT_TRUE(setFen(s->position, fen)) << fen;
    SearchLimits limits;
    EXPECT_TRUE(parseGoLimits(limits, splitTokens(go), s->position.stm == WHITE));
    testing::internal::CaptureStdout();
    uint64_t n = searchOnThisThread(*s, limits, false);
    if (nodes) *nodes = n;
    return lines(testing::internal::GetCapturedStdout());
  }

  std::unique_ptr<Searcher> s = std::make_unique<Searcher>();
};

// Only checkmate and stalemate answer at once, with the result line.
TEST_F(ThinkTest, GameOverAnswers) {
  struct Case {
    const char* fen;
    const char* resultLine;
  };
  const Case cases[] = {
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "1-0 {White mates}"},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "1/2-1/2 {Stalemate}"},
  };
  for (const Case& c : cases) {
    uint64_t nodes = 99;
    auto out = run(c.fen, "go wtime 1000 btime 1000", &nodes);
    EXPECT_EQ(out, (std::vector<std::string>{c.resultLine, "", "bestmove 0000"})) << c.fen;
    EXPECT_EQ(nodes, 0u);
  }
}

// A claimable draw goes on until a claim and a dead position still has moves:
// both are searched, and a mate given on the fiftieth move is a mate.
TEST_F(ThinkTest, DrawsByRuleAreSearched) {
  struct Case {
    const char* fen;
    const char* go;
    const char* answer;  // empty: any legal move
  };
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/8/8/4R1K1 w - - 100 80", "go depth 3", "e1e8"},
      {"7k/8/6K1/8/8/8/8/1B6 w - - 0 80", "go wtime 1000 btime 1000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + ", " + c.go);
    uint64_t nodes = 0;
    auto out = run(c.fen, c.go, &nodes);
    ASSERT_GE(out.size(), 2u);
    EXPECT_TRUE(startsWith(out[0], "info depth 1 ")) << out[0];
    ASSERT_TRUE(startsWith(out.back(), "bestmove ")) << out.back();
    const std::string answer = splitTokens(out.back())[1];
    if (*c.answer) {
      EXPECT_EQ(answer, c.answer);
    }
    EXPECT_NE(parseMove(answer, s->position), MOVE_NONE) << answer;
    EXPECT_GT(nodes, 1u);
  }
  auto out = run("6k1/5ppp/8/8/8/8/8/4R1K1 w - - 100 80", "go depth 3");
  EXPECT_NE(out[out.size() - 2].find(" score mate 1 "), std::string::npos) << out[out.size() - 2];
}

TEST_F(ThinkTest, OnlyMoveIsPlayedAtOnceUnderClockLimits) {
  const char* fen = "k7/8/8/8/8/8/1q6/K7 w - - 0 1";
  uint64_t nodes = 0;
  // One info line with the score of a shallow search, then the move.
  for (const char* go : {"go wtime 1000 btime 1000", "go depth 3"}) {
    auto out = run(fen, go, &nodes);
    ASSERT_EQ(out.size(), 2u) << go;
    EXPECT_TRUE(startsWith(out[0], "info depth 4 ")) << out[0];
    EXPECT_NE(out[0].find(" score cp 0 "), std::string::npos) << out[0];  // a dead draw after Kxb2
    EXPECT_EQ(out[1], "bestmove a1b2");
    EXPECT_EQ(nodes, 1u);
  }
  // The shallow search also gives the ponder move.
  auto reply = run("7k/8/8/8/8/1r6/r7/7K w - - 0 1", "go wtime 1000 btime 1000");
  ASSERT_EQ(reply.size(), 2u);
  EXPECT_TRUE(startsWith(reply[1], "bestmove h1g1 ponder ")) << reply[1];

  // With movetime the only move is searched all the same.
  auto out = run(fen, "go movetime 30", &nodes);
  ASSERT_GE(out.size(), 2u);
  EXPECT_TRUE(startsWith(out[0], "info depth 1 "));
  EXPECT_EQ(out.back(), "bestmove a1b2");
  EXPECT_GT(nodes, 1u);
}

TEST_F(ThinkTest, DepthLimitEndsAfterThatIterationWithPonderMove) {
  uint64_t nodes = 0;
  auto out = run(START_FEN, "go depth 5", &nodes);
  ASSERT_EQ(out.size(), 6u);
  for (int d = 1; d <= 5; ++d)
    EXPECT_TRUE(startsWith(out[d - 1], "info depth " + std::to_string(d) + " ")) << out[d - 1];
  EXPECT_NE(out[4].find(" nps "), std::string::npos);
  EXPECT_NE(out[4].find(" hashfull "), std::string::npos);
  auto answer = splitTokens(out[5]);
  ASSERT_EQ(answer.size(), 4u) << out[5];
  EXPECT_EQ(answer[0], "bestmove");
  EXPECT_EQ(answer[2], "ponder");
  EXPECT_EQ(answer[1], moveToUci(s->bestPv[0]));
  EXPECT_EQ(answer[3], moveToUci(s->bestPv[1]));
  EXPECT_EQ(nodes, s->nodes.load());
}

// After a search the table knows a reply to the best move: the ponder move
// of an answer whose variation ends with the best move.
TEST_F(ThinkTest, PonderMoveFromTheTable) {
  run(START_FEN, "go depth 6");
  const Move best = s->bestPv[0];
  const Move reply = ponderFromTable(*s, best);
  ASSERT_NE(reply, MOVE_NONE);
  ASSERT_TRUE(makeMove(s->position, best));
  EXPECT_EQ(parseMove(moveToUci(reply), s->position), reply);
  unmakeMove(s->position);
  EXPECT_EQ(ponderFromTable(*s, MOVE_NONE), MOVE_NONE);
}

// Level 0 runs the first iteration only: its answer is a searched move.
TEST_F(ThinkTest, SkillLevelZeroSearchesDepthOne) {
  s->skillLevel = 0;
  uint64_t nodes = 0;
  auto out = run(START_FEN, "go depth 20", &nodes);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(startsWith(out[0], "info depth 1 ")) << out[0];
  EXPECT_TRUE(startsWith(out[1], "bestmove " + moveToUci(s->bestPv[0]))) << out[1];
  EXPECT_GT(nodes, 20u);
}

// A node limit cuts an iteration at the limit, but never the first one: a
// limit smaller than that iteration lets it finish and ends there.
TEST_F(ThinkTest, NodeLimitStopsInsideAnIterationAfterTheFirst) {
  uint64_t nodes = 0;
  auto out = run(START_FEN, "go nodes 10000", &nodes);
  EXPECT_EQ(nodes, 10000u);
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(startsWith(out.back(), "bestmove "));

  out = run(START_FEN, "go nodes 1", &nodes);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(startsWith(out[0], "info depth 1 ")) << out[0];
  EXPECT_TRUE(startsWith(out[1], "bestmove " + moveToUci(s->bestPv[0]))) << out[1];
  EXPECT_GT(nodes, 1u);
}

TEST_F(ThinkTest, MateScores) {
  auto out = run("6k1/5ppp/8/8/8/8/8/4R1K1 w - - 0 1", "go depth 4");
  ASSERT_GE(out.size(), 2u);
  EXPECT_NE(out[out.size() - 2].find(" score mate 1 "), std::string::npos) << out[out.size() - 2];
  EXPECT_TRUE(startsWith(out.back(), "bestmove e1e8"));

  // The only move walks into a mate in one.
  out = run("7k/8/8/8/8/1r6/r7/7K w - - 0 1", "go movetime 100");
  ASSERT_GE(out.size(), 2u);
  EXPECT_NE(out[out.size() - 2].find(" score mate -1 "), std::string::npos) << out[out.size() - 2];
  EXPECT_TRUE(startsWith(out.back(), "bestmove h1g1"));
}

// UCI_ShowWDL puts the chances after the score of every scored line, the
// single move's line too, and a mate is sure.
TEST_F(ThinkTest, ShowWdlMarksEveryScoredLine) {
  struct Case {
    const char* fen;
    const char* go;
    const char* last;  // what the last scored line carries
  };
  const Case cases[] = {
      {START_FEN, "go depth 6", " wdl "},
      {"6k1/5ppp/8/8/8/8/8/4R1K1 w - - 0 1", "go depth 4", " score mate 1 wdl 1000 0 0 "},
      {"7k/8/8/8/8/1r6/r7/7K w - - 0 1", "go movetime 100", " score mate -1 wdl 0 0 1000 "},
  };
  for (const bool on : {true, false}) {
    s->showWdl = on;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.fen) + (on ? " on" : " off"));
      const auto out = run(c.fen, c.go);
      ASSERT_GE(out.size(), 2u);
      for (const std::string& line : out)
        EXPECT_EQ(line.find(" wdl ") != std::string::npos, on && line.find(" score ") != std::string::npos) << line;
      if (on) {
        EXPECT_NE(out[out.size() - 2].find(c.last), std::string::npos) << out[out.size() - 2];
      }
    }
  }
  s->showWdl = false;
}

TEST_F(ThinkTest, SilentSearchPrintsNothing) {
  ASSERT_TRUE(setFen(s->position, START_FEN));
  SearchLimits limits;
  ASSERT_TRUE(parseGoLimits(limits, splitTokens("go depth 4"), true));
  testing::internal::CaptureStdout();
  uint64_t nodes = searchOnThisThread(*s, limits, true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_GT(nodes, 0u);
  EXPECT_EQ(s->rootDepth, 4);
}

// A root the tables know answers a search of one line at once: one info
// line with their score, their move and their reply to it, then the move
// with that reply to ponder on.
TEST_F(ThinkTest, RootTablebaseMove) {
  const char* fen = "8/8/8/4k3/8/8/8/R3K3 w - - 0 1";
  ASSERT_TRUE(setFen(s->position, fen));
  EXPECT_EQ(probeRootTablebase(*s), MOVE_NONE);  // no tables loaded
  if (!requireSyzygy("KRvK")) return;
  tbInit(syzygyDir());
  Move m = probeRootTablebase(*s);
  EXPECT_NE(m, MOVE_NONE);
  EXPECT_EQ(parseMove(moveToUci(m), s->position), m);

  uint64_t nodes = 0;
  const auto out = run(fen, "go depth 10", &nodes);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(nodes, 1u);
  const std::string move = moveToUci(m);
  const std::string score = " score cp " + std::to_string(TB_WIN_SCORE - 1) + " ";
  EXPECT_NE(out[0].find(score), std::string::npos) << out[0];
  const size_t pv = out[0].find(" pv " + move + " ");
  ASSERT_NE(pv, std::string::npos) << out[0];
  const std::string reply = out[0].substr(pv + 5 + move.size());
  EXPECT_EQ(out[1], "bestmove " + move + " ponder " + reply);

  // While castling is possible the tables do not know the position.
  ASSERT_TRUE(setFen(s->position, "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1"));
  EXPECT_EQ(probeRootTablebase(*s), MOVE_NONE);
  // More pieces than the tables cover.
  ASSERT_TRUE(setFen(s->position, START_FEN));
  EXPECT_EQ(probeRootTablebase(*s), MOVE_NONE);
  tbInit("<empty>");
}

}  // namespace
