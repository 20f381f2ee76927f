#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <sched.h>

#include <gtest/gtest.h>

#include "support/engine_process.h"

// Many more search threads than cores: the main search shares its core with
// every helper, and the helpers' start, their halt and the clock must still
// leave it its time. Not run under ThreadSanitizer, whose slowdown would
// decide the times instead of the engine.

namespace {

// An engine process whose threads all run on one core: the first of those
// this test may use. The test's own affinity is restored at once.
class OneCoreEngine {
 public:
  OneCoreEngine() {
    cpu_set_t all;
    CPU_ZERO(&all);
    if (sched_getaffinity(0, sizeof all, &all) == 0) {
      cpu_set_t one;
      CPU_ZERO(&one);
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
          CPU_SET(cpu, &one);
          break;
        }
      }
      pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    engine = std::make_unique<EngineProcess>();
    if (pinned) sched_setaffinity(0, sizeof all, &all);
  }

  bool pinned = false;
  std::unique_ptr<EngineProcess> engine;
};

// A clock search answers with a searched move before its clock runs out,
// and a movetime search within three times its time: room for a busy test
// machine, where the engine shares its core with other tests. With 64
// threads on one core the answer used to come after up to 400 ms, and the
// clock search answered a move it had not searched.
TEST(FewCores, ClockSearchWithManyThreadsAnswersInTime) {
  OneCoreEngine one;
  ASSERT_TRUE(one.pinned);
  EngineProcess& engine = *one.engine;
  engine.readLine();
  engine.send("setoption name Threads value 64\nisready\n");
  const std::vector<std::string> reply = engine.readUntil("readyok");
  if (reply.size() > 1) GTEST_SKIP() << reply.front();

  struct Case {
    const char* go;
    int mostMs;
  };
  const Case cases[] = {{"go movetime 100", 300}, {"go wtime 300 btime 300", 300}};
  const char* const positions[] = {
      "position startpos",
      "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6",
      "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
  };
  for (const Case& c : cases) {
    for (const char* position : positions) {
      SCOPED_TRACE(std::string(position) + ", " + c.go);
      engine.send(std::string(position) + "\nisready\n");
      engine.readUntil("readyok");
      const auto sent = std::chrono::steady_clock::now();
      engine.send(std::string(c.go) + "\n");
      const std::vector<std::string> lines = engine.readUntil("bestmove");
      const auto ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
      EXPECT_LE(ms, c.mostMs);
      ASSERT_GE(lines.size(), 2u);
      EXPECT_TRUE(lines[lines.size() - 2].starts_with("info depth ")) << lines[lines.size() - 2];
      EXPECT_NE(lines[lines.size() - 2].find(" pv "), std::string::npos) << lines[lines.size() - 2];
    }
  }
  engine.send("quit\n");
  EXPECT_EQ(engine.wait(), 0);
}

}  // namespace
