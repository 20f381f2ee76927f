#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "search/strength.h"
#include "support/engine_process.h"
#include "support/lines.h"

namespace {

// The nodes of the last result line before the answer, and its depth.
struct Result {
  uint64_t nodes = 0;
  int depth = 0;
};

Result lastResult(const std::vector<std::string>& lines) {
  Result r;
  for (const std::string& l : lines) {
    const size_t nodes = l.find(" nodes ");
    if (!startsWith(l, "info depth ") || nodes == std::string::npos || l.find(" pv ") == std::string::npos) continue;
    r.nodes = std::stoull(l.substr(nodes + 7));
    r.depth = std::stoi(l.substr(11));
  }
  return r;
}

class StrengthLimit : public ::testing::Test {
 protected:
  void SetUp() override { engine.readLine(); }  // banner

  Result search(const std::string& go) {
    engine.send("ucinewgame\nposition startpos moves e2e4 e7e5 g1f3\n" + go + "\n");
    return lastResult(engine.readUntil("bestmove"));
  }

  EngineProcess engine;
};

// The budget ends every search that plays a move at its node count: under a
// clock, a deep depth limit, a larger node limit and with helper threads,
// whose nodes it counts too (the limited search runs on one thread).
// Skill Level does not cap it, and a clamped Elo gets its end's budget.
TEST_F(StrengthLimit, SearchEndsAtTheBudgetOfItsElo) {
  struct Case {
    const char* options;
    const char* go;
    int32_t elo;  // whose budget the search spends
  };
  const Case cases[] = {
      {"UCI_Elo value 1350", "go wtime 60000 btime 60000", MIN_ELO},
      {"UCI_Elo value 2000", "go depth 60", 2000},
      {"UCI_Elo value 2100", "go nodes 50000000", MAX_ELO},
      {"Threads value 3", "go wtime 60000 btime 60000 winc 1000 binc 1000", MAX_ELO},
      {"Skill Level value 1", "go movetime 60000", MAX_ELO},
      {"UCI_Elo value 0", "go depth 60", MIN_ELO},
      {"UCI_Elo value 99999", "go depth 60", MAX_ELO},
  };
  engine.send("setoption name UCI_LimitStrength value true\n");
  for (const Case& c : cases) {
    engine.send(std::string("setoption name ") + c.options + "\n");
    const Result r = search(c.go);
    const uint64_t budget = strengthNodeBudget(c.elo);
    EXPECT_GE(r.nodes, budget) << c.options << " / " << c.go;
    EXPECT_LE(r.nodes, budget + budget / 100) << c.options << " / " << c.go;
  }
}

// The budget only shortens a search: a smaller node or depth limit still
// ends it first.
TEST_F(StrengthLimit, SmallerLimitsStillApply) {
  engine.send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 2100\n");
  const Result few = search("go nodes 3000");
  EXPECT_GE(few.nodes, 3000u);
  EXPECT_LE(few.nodes, 3010u);
  const Result shallow = search("go depth 3");
  EXPECT_EQ(shallow.depth, 3);
  EXPECT_LT(shallow.nodes, strengthNodeBudget(MAX_ELO));
}

// Turned off, the search is the full-strength one again, node for node;
// analysis (go infinite) is never limited.
TEST_F(StrengthLimit, OffRestoresFullStrengthAndAnalysisIsUnlimited) {
  const Result full = search("go depth 10");
  ASSERT_GT(full.nodes, strengthNodeBudget(MIN_ELO) * 4);
  engine.send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1350\n");
  EXPECT_LE(search("go depth 10").nodes, strengthNodeBudget(MIN_ELO) * 2);

  engine.send("ucinewgame\nposition startpos\ngo infinite\n");
  engine.readUntil("info depth 9 ");
  engine.send("stop\n");
  EXPECT_GT(lastResult(engine.readUntil("bestmove")).nodes, strengthNodeBudget(MIN_ELO) * 4);

  engine.send("setoption name UCI_LimitStrength value false\n");
  EXPECT_EQ(search("go depth 10").nodes, full.nodes);
}

// A ponder search stops at the budget too, so pondering adds no strength,
// but it answers only after ponderhit; then it answers at once.
TEST_F(StrengthLimit, PonderSearchStopsAtTheBudgetAndWaitsForPonderhit) {
  engine.send(
      "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1600\n"
      "position startpos moves e2e4\ngo ponder wtime 60000 btime 60000\n");
  // A few hundred nodes take far less than the pause: the search has
  // stopped at its budget and waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  engine.send("isready\n");
  std::vector<std::string> lines = engine.readUntil("readyok");
  for (const std::string& l : lines) ASSERT_FALSE(startsWith(l, "bestmove")) << l;
  engine.send("ponderhit\n");
  for (const std::string& l : engine.readUntil("bestmove")) lines.push_back(l);
  const uint64_t budget = strengthNodeBudget(1600);
  EXPECT_GE(lastResult(lines).nodes, budget);
  EXPECT_LE(lastResult(lines).nodes, budget + budget / 100);
}

}  // namespace
