#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_process.h"
#include "support/lines.h"
#include "uci/bench.h"

namespace {

// The report after "Running benchmark"; returns the node total.
uint64_t checkReport(const std::vector<std::string>& report) {
  EXPECT_EQ(report.size(), 3u);
  if (report.size() != 3) return 0;
  const char* labels[] = {"Time  : ", "Nodes : ", "NPS   : "};
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(startsWith(report[i], labels[i])) << report[i];
    EXPECT_EQ(report[i].find_first_not_of("0123456789", 8), std::string::npos) << report[i];
  }
  return std::stoull(report[1].substr(8));
}

TEST(Benchmark, FiftyPositions) {
  int count = 0;
  while (BenchPositions[count][0] != '\0') ++count;
  EXPECT_EQ(count, 50);
  EXPECT_EQ(std::string(BenchPositions[0]), "r3k2r/2pb1ppp/2pp1q2/p7/1nP1B3/1P2P3/P2N1PPP/R2QK2R w KQkq a6 0 14");
  EXPECT_EQ(std::string(BenchPositions[49]), "2r2b2/5p2/5k2/p1r1pP2/P2pB3/1P3P2/K1P3R1/7R w - - 23 93");
}

// How long one bench may take before the test reports a hang. It is no speed
// check: the generic build on two busy cores can take over a minute.
constexpr int BENCH_DEADLINE_MS = 300000;

// The node total is the signature of the search: the command-line run and
// the bench command after a different table size must agree exactly.
TEST(Benchmark, NodeTotalIsTheSameEveryRunAndIsTheExitStatus) {
  uint64_t commandLine;
  {
    EngineProcess engine({"bench"});
    auto lines = engine.readAll(BENCH_DEADLINE_MS);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Running benchmark");  // no banner
    commandLine = checkReport(std::vector<std::string>(lines.begin() + 1, lines.end()));
    EXPECT_GT(commandLine, 0u);
    EXPECT_EQ(engine.wait(), int(uint32_t(commandLine) % 256));
  }

  EngineProcess engine;
  engine.readLine();
  engine.send("setoption name Hash value 256\nbench\nisready\n");
  auto lines = engine.readUntil("readyok", BENCH_DEADLINE_MS);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Running benchmark");
  EXPECT_EQ(checkReport(std::vector<std::string>(lines.begin() + 1, lines.end() - 1)), commandLine);
  // The 256 MB table the user set is back, cleared, so every page of it is
  // resident; the benchmark's own table was 16 MB.
  EXPECT_GT(engine.statusField("VmRSS"), 256 * 1024);
  // The loop goes on, and searches afterwards as before.
  engine.send("position startpos\ngo depth 2\n");
  EXPECT_TRUE(startsWith(engine.readUntil("bestmove").back(), "bestmove "));
}

}  // namespace
