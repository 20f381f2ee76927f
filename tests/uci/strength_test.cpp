#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "board/movegen.h"
#include "board/movetext.h"
#include "board/position.h"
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

// An info line without its time and speed, which vary from run to run.
std::string withoutTimes(const std::string& line) {
  return line.substr(0, line.find(" time ")) + " nodes " + std::to_string(field(line, "nodes")) +
         line.substr(line.find(" pv "));
}

class StrengthLimit : public ::testing::Test {
 protected:
  void SetUp() override { engine.readLine(); }  // banner

  Result search(const std::string& go) {
    engine.send("ucinewgame\nposition startpos moves e2e4 e7e5 g1f3\n" + go + "\n");
    return lastResult(engine.readUntil("bestmove"));
  }

  // The last depth-8 line of an analysis of the start position.
  std::string analysisLine() {
    engine.send("ucinewgame\nposition startpos\ngo infinite\n");
    std::vector<std::string> lines = engine.readUntil("info depth 9 ");
    engine.send("stop\n");
    engine.readUntil("bestmove");
    std::string shown;
    for (const std::string& l : lines)
      if (startsWith(l, "info depth 8 ") && l.find(" pv ") != std::string::npos) shown = withoutTimes(l);
    return shown;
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
      {"UCI_Elo value 1000", "go wtime 60000 btime 60000", MIN_ELO},
      {"UCI_Elo value 2000", "go depth 60", 2000},
      {"UCI_Elo value 2100", "go nodes 50000000", 2100},
      {"Threads value 3", "go wtime 60000 btime 60000 winc 1000 binc 1000", 2100},
      {"Skill Level value 1", "go movetime 60000", 2100},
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
  EXPECT_LT(shallow.nodes, strengthNodeBudget(2100));
}

// Turned off, the search is the full-strength one again, node for node;
// analysis (go infinite) is never limited, and at the lowest setting it
// carries no evaluation noise either: its lines are the full-strength ones.
TEST_F(StrengthLimit, OffRestoresFullStrengthAndAnalysisIsUnlimited) {
  const Result full = search("go depth 10");
  ASSERT_GT(full.nodes, strengthNodeBudget(MIN_ELO) * 4);
  const std::string fullAnalysis = analysisLine();
  ASSERT_FALSE(fullAnalysis.empty());
  engine.send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value " + std::to_string(MIN_ELO) +
              "\n");
  EXPECT_LE(search("go depth 10").nodes, strengthNodeBudget(MIN_ELO) * 2);
  EXPECT_EQ(analysisLine(), fullAnalysis);

  engine.send("setoption name UCI_LimitStrength value false\n");
  EXPECT_EQ(search("go depth 10").nodes, full.nodes);
}

// While the limit is on, Skill Level is not read: a low skill level, which
// would cap the depth and search depth 0 in full, changes no line.
TEST_F(StrengthLimit, SkillLevelIsNotRead) {
  engine.send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value 1400\n");
  std::string shown[2];
  for (int i = 0; i < 2; ++i) {
    engine.send(std::string("setoption name Skill Level value ") + (i ? "1" : "20") +
                "\nucinewgame\nposition fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1\n"
                "go wtime 60000 btime 60000\n");
    for (const std::string& l : engine.readUntil("bestmove"))
      if (startsWith(l, "info depth ") && l.find(" pv ") != std::string::npos) shown[i] = withoutTimes(l);
  }
  ASSERT_FALSE(shown[0].empty());
  EXPECT_EQ(shown[1], shown[0]);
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

// The smallest budget still plays a searched, legal move in every way a
// move is asked for: under a clock, with several lines, and pondering, in
// quiet and sharp positions, in check and with a mate to find. The move
// played is the first move of the last searched line, and every line asked
// for is searched at least once.
TEST_F(StrengthLimit, SmallestBudgetPlaysSearchedLegalMoves) {
  const char* fens[] = {
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
      "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1",        // in check, three moves
      "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",  // Rd8 mates
      // Captures everywhere: the first iteration alone costs several times
      // the budget.
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  };
  struct Mode {
    const char* options;
    const char* go;
    int lines;  // searched lines asked for
  };
  const Mode modes[] = {
      {"MultiPV value 1", "go wtime 60000 btime 60000 winc 1000 binc 1000", 1},
      {"MultiPV value 3", "go wtime 60000 btime 60000", 3},
      {"MultiPV value 1", "go ponder wtime 60000 btime 60000", 1},
      {"MultiPV value 4", "go ponder movetime 60000", 4},
  };
  engine.send("setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value " + std::to_string(MIN_ELO) +
              "\n");
  for (const Mode& m : modes) {
    engine.send(std::string("setoption name ") + m.options + "\n");
    for (const char* fen : fens) {
      SCOPED_TRACE(std::string(fen) + " / " + m.options + " / " + m.go);
      engine.send(std::string("ucinewgame\nposition fen ") + fen + "\n" + m.go + "\n");
      const bool pondering = std::string(m.go).find("ponder") != std::string::npos;
      if (pondering) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        engine.send("ponderhit\n");
      }
      const std::vector<std::string> lines = engine.readUntil("bestmove");
      ASSERT_TRUE(startsWith(lines.back(), "bestmove ")) << lines.back();
      const std::string answer = lines.back().substr(9, lines.back().find(' ', 9) - 9);
      auto pos = std::make_unique<Position>();
      ASSERT_TRUE(setFen(*pos, fen));
      EXPECT_NE(parseMove(answer, *pos), MOVE_NONE) << lines.back();
      MoveList list;
      generateAll(*pos, list);
      int legal = 0;
      for (uint64_t i = 0; i < list.count; ++i)
        if (makeMove(*pos, list.entries[i].move)) {
          unmakeMove(*pos);
          ++legal;
        }

      std::string firstOfBest;
      int linesSearched = 0;
      for (const std::string& l : lines) {
        const size_t pv = l.find(" pv ");
        if (!startsWith(l, "info depth ") || pv == std::string::npos) continue;
        const int64_t number = field(l, "multipv");
        linesSearched = std::max(linesSearched, int(std::max<int64_t>(number, 1)));
        if (number <= 1) firstOfBest = l.substr(pv + 4, l.find(' ', pv + 4) - pv - 4);
      }
      EXPECT_EQ(answer, firstOfBest);
      EXPECT_EQ(linesSearched, std::min(m.lines, legal));
    }
  }
}

}  // namespace
