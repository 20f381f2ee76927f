// ThreadSanitizer checks these tests: an engine process searches several lines with helpers.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_process.h"
#include "support/info_lines.h"
#include "support/lines.h"

// Protocol sessions with the MultiPV option: each iteration reports its
// lines numbered 1..N, best score first, with distinct root moves; the
// answer plays line 1; MultiPV 1 prints what it always printed.

namespace {

// A result line of a search: an exact "info depth" line with a variation.
struct Result {
  int depth = 0;
  int multiPv = 0;  // 0 when the line carries no number
  int score = 0;    // centipawns; mates as +-(100000 - moves), so they order
  int time = 0;     // ms since the go
  std::vector<std::string> pv;
};

// From this much search time on, each finished line reports the lines so
// far; before it only finished iterations are reported.
constexpr int LINES_SO_FAR_MS = 1000;

bool isResult(const std::string& line) {
  return startsWith(line, "info depth ") && line.find(" pv ") != std::string::npos &&
         line.find("bound ") == std::string::npos;
}

int numberAfter(const std::string& line, const std::string& word) {
  size_t at = line.find(" " + word + " ");
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + word.size() + 2);
}

Result parseResult(const std::string& line) {
  Result r;
  r.depth = numberAfter(line, "depth");
  r.multiPv = numberAfter(line, "multipv");
  if (line.find(" score mate ") != std::string::npos) {
    int moves = numberAfter(line, "mate");
    r.score = moves > 0 ? 100000 - moves : -100000 - moves;
  } else {
    r.score = numberAfter(line, "cp");
  }
  r.time = numberAfter(line, "time");
  std::istringstream words(line.substr(line.find(" pv ") + 4));
  for (std::string move; words >> move;) r.pv.push_back(move);
  return r;
}

std::vector<Result> resultsOf(const std::vector<std::string>& lines) {
  std::vector<Result> results;
  for (const std::string& line : lines)
    if (isResult(line)) results.push_back(parseResult(line));
  return results;
}

// The iterations of a search, each the run of results numbered from 1.
std::vector<std::vector<Result>> iterationsOf(const std::vector<Result>& results) {
  std::vector<std::vector<Result>> iterations;
  for (const Result& r : results) {
    if (r.multiPv <= 1) iterations.emplace_back();
    if (!iterations.empty()) iterations.back().push_back(r);
  }
  return iterations;
}

// One report of the lines: numbered 1..count, distinct moves from the
// allowed ones (any when empty). The lines the iteration has finished come
// first and the rest from the iteration before, one ply less deep; the lines
// of one depth are best score first.
void expectLines(const std::vector<Result>& lines, size_t count, const std::vector<std::string>& allowed) {
  ASSERT_EQ(lines.size(), count) << "at depth " << lines[0].depth;
  std::set<std::string> moves;
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("depth " + std::to_string(lines[i].depth) + " line " + std::to_string(i + 1));
    EXPECT_EQ(lines[i].multiPv, int(i + 1));
    ASSERT_FALSE(lines[i].pv.empty());
    moves.insert(lines[i].pv[0]);
    if (!allowed.empty()) {
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), lines[i].pv[0]), allowed.end()) << lines[i].pv[0];
    }
    if (i == 0) continue;
    EXPECT_LE(lines[i].depth, lines[i - 1].depth);
    EXPECT_GE(lines[i].depth, lines[0].depth - 1);
    if (lines[i].depth == lines[i - 1].depth) {
      EXPECT_LE(lines[i].score, lines[i - 1].score);
    }
  }
  EXPECT_EQ(moves.size(), count);
}

// The reports of finished iterations: every line at one depth.
std::vector<std::vector<Result>> finishedOf(const std::vector<std::vector<Result>>& reports) {
  std::vector<std::vector<Result>> finished;
  for (const auto& lines : reports)
    if (lines.front().depth == lines.back().depth) finished.push_back(lines);
  return finished;
}

// "bestmove M ponder P" is line 1's move, and its reply when it has one.
void expectAnswerIsLineOne(const std::string& answer, const Result& first) {
  std::string expected = "bestmove " + first.pv[0];
  if (first.pv.size() >= 2)
    EXPECT_EQ(answer, expected + " ponder " + first.pv[1]);
  else
    EXPECT_TRUE(startsWith(answer, expected)) << answer;
}

class MultiPvSession : public ::testing::Test {
 protected:
  void SetUp() override { engine.readLine(); }  // banner

  EngineProcess engine;
};

TEST_F(MultiPvSession, EachIterationReportsItsLinesAndTheAnswerPlaysLineOne) {
  struct Case {
    const char* name;
    const char* setup;  // setoption lines and the position
    const char* go;
    size_t lines;  // per iteration: MultiPV, or the root moves when fewer
    int depth;     // of the last iteration
    std::vector<std::string> allowed;
  };
  const Case cases[] = {
      {"three lines", "setoption name MultiPV value 3\nposition startpos", "go depth 7", 3, 7, {}},
      {"more lines than moves",
       "setoption name MultiPV value 10\nposition fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",
       "go depth 8",
       6,
       8,
       {}},
      {"in check",
       "setoption name MultiPV value 5\nposition fen 4k3/8/8/8/8/1N6/3P1P2/r3K3 w - - 0 1",
       "go depth 6",
       3,
       6,
       {}},
      {"searchmoves",
       "setoption name MultiPV value 3\nposition startpos",
       "go depth 6 searchmoves e2e4 d2d4",
       2,
       6,
       {"e2e4", "d2d4"}},
      {"helpers",
       "setoption name MultiPV value 4\nsetoption name Threads value 3\nposition startpos moves e2e4",
       "go depth 7",
       4,
       7,
       {}},
      {"skill level",
       "setoption name MultiPV value 2\nsetoption name Skill Level value 1\nposition startpos",
       "go depth 20",
       2,
       5,
       {}},
      {"mate", "setoption name MultiPV value 2\nposition fen 7k/8/5K2/8/8/8/8/Q7 w - - 0 1", "go mate 2", 2, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.send("ucinewgame\nsetoption name Threads value 1\nsetoption name Skill Level value 20\n" +
                std::string(c.setup) + "\n" + c.go + "\n");
    auto out = engine.readUntil("bestmove");
    auto reports = iterationsOf(resultsOf(out));
    for (const auto& lines : reports) expectLines(lines, c.lines, c.allowed);
    // A search longer than a second also reports the lines as they finish.
    auto iterations = finishedOf(reports);
    ASSERT_FALSE(iterations.empty());
    if (c.depth > 0) {
      EXPECT_EQ(int(iterations.size()), c.depth);
      EXPECT_EQ(iterations.back()[0].depth, c.depth);
    } else {
      EXPECT_EQ(iterations.back()[0].score, 100000 - 2);  // a mate in 2 was found
    }
    expectAnswerIsLineOne(out.back(), iterations.back()[0]);
  }
}

// Aspiration failures are shown after the first second, and never with
// several lines, where a GUI would show each as a line of its own. With one
// line a bound line carries the failing move and, while that is the last
// iteration's move, the rest of that iteration's variation.
TEST_F(MultiPvSession, BoundLinesOnlyWithOneLineAndWithTheLastVariation) {
  const std::string position = "position startpos moves e2e4 e7e5 g1f3 b8c6\n";
  engine.send("setoption name MultiPV value 3\n" + position + "go infinite\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  engine.send("stop\n");
  for (const std::string& line : engine.readUntil("bestmove"))
    EXPECT_EQ(line.find("bound "), std::string::npos) << line;

  engine.send("setoption name MultiPV value 1\n" + position + "go infinite\n");
  std::vector<std::string> lastPv;
  int bounds = 0;
  while (bounds < 2) {
    auto line = engine.readLine();
    ASSERT_TRUE(line.has_value());
    if (!isResult(*line) && line->find("bound ") == std::string::npos) continue;
    const Result r = parseResult(*line);
    ASSERT_FALSE(r.pv.empty()) << *line;
    if (isResult(*line)) {
      lastPv = r.pv;
      continue;
    }
    ++bounds;
    ASSERT_FALSE(lastPv.empty()) << *line;
    if (r.pv[0] == lastPv[0]) {
      EXPECT_EQ(r.pv, lastPv) << *line;
    }
  }
  engine.send("stop\n");
  engine.readUntil("bestmove");
}

// MultiPV 1 searches and prints exactly what the engine printed before
// MultiPV existed: the same lines and node counts, and no line number.
TEST_F(MultiPvSession, BackToOneReproducesTheSingleLineOutput) {
  auto run = [&](const char* lines) {
    engine.send(std::string("ucinewgame\nsetoption name MultiPV value ") + lines +
                "\nposition startpos moves d2d4 g8f6\ngo depth 8\n");
    return comparableResults(engine.readUntil("bestmove"));
  };
  auto single = run("1");
  ASSERT_EQ(single.size(), 9u);
  for (const std::string& line : single) EXPECT_EQ(line.find(" multipv "), std::string::npos) << line;
  // A search longer than a second (a sanitizer's) adds reports of the lines
  // so far and aspiration failures; the finished iterations are the same.
  auto iterations = finishedOf(iterationsOf(resultsOf(run("3"))));
  ASSERT_EQ(iterations.size(), 8u);
  for (const auto& lines : iterations) EXPECT_EQ(lines.size(), 3u);
  EXPECT_EQ(run("1"), single);
}

// An only move gets its one line numbered. A long search reports the lines
// as they finish; a stop shows the lines as they stand again, each line's
// deepest finished search, and the answer plays the first.
TEST_F(MultiPvSession, OnlyMoveLongSearchAndStop) {
  engine.send("setoption name MultiPV value 3\nposition fen k7/8/8/8/8/8/1q6/K7 w - - 0 1\ngo wtime 1000 btime 1000\n");
  auto only = engine.readUntil("bestmove");
  ASSERT_EQ(only.size(), 2u);
  EXPECT_TRUE(startsWith(only[0], "info depth 4 seldepth ")) << only[0];
  EXPECT_NE(only[0].find(" multipv 1 score "), std::string::npos) << only[0];
  EXPECT_EQ(only[1], "bestmove a1b2");

  // Past the first second each finished line reports the lines so far.
  bool reportedSoFar = false;
  for (const char* go : {"go infinite", "go ponder wtime 60000 btime 60000"}) {
    SCOPED_TRACE(go);
    engine.send(std::string("position startpos moves e2e4 e7e5 g1f3\n") + go + "\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    engine.send("stop\n");
    auto out = engine.readUntil("bestmove");
    ASSERT_GE(out.size(), 4u);
    std::vector<Result> last;
    for (size_t i = out.size() - 4; i + 1 < out.size(); ++i) {
      ASSERT_TRUE(isResult(out[i])) << out[i];
      last.push_back(parseResult(out[i]));
    }
    expectLines(last, 3, {});
    auto reports = iterationsOf(resultsOf(std::vector<std::string>(out.begin(), out.end() - 4)));
    ASSERT_FALSE(reports.empty());
    for (const auto& lines : reports) {
      expectLines(lines, 3, {});
      reportedSoFar = reportedSoFar || lines.front().depth != lines.back().depth;
    }
    // The lines shown on stop are those the GUI was shown last, but for the
    // lines the cut iteration finished within the first second, which no
    // report showed: those come first, one ply deeper, and the last report's
    // lines that head none of them follow in its order.
    const std::vector<Result>& shown = reports.back();
    size_t unshown = 0;
    while (unshown < last.size() && last[unshown].depth > shown[0].depth) ++unshown;
    EXPECT_LT(unshown, last.size());
    if (unshown > 0) {
      EXPECT_LT(shown.back().time, LINES_SO_FAR_MS);
    }
    std::vector<Result> expected(last.begin(), last.begin() + unshown);
    for (const Result& r : shown) {
      auto heads = [&r](const Result& e) { return e.pv[0] == r.pv[0]; };
      if (std::none_of(expected.begin(), expected.begin() + unshown, heads)) expected.push_back(r);
    }
    ASSERT_GE(expected.size(), last.size());
    for (size_t i = 0; i < last.size(); ++i) {
      EXPECT_EQ(last[i].depth, i < unshown ? shown[0].depth + 1 : expected[i].depth);
      EXPECT_EQ(last[i].pv, expected[i].pv);
    }
    expectAnswerIsLineOne(out.back(), last[0]);
  }
  EXPECT_TRUE(reportedSoFar);
}

}  // namespace
