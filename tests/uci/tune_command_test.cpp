// ThreadSanitizer checks these tests: the tuning runs on the search thread with its workers while the loop reads.
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_process.h"
#include "support/scratch_dir.h"
#include "uci/bench.h"

namespace {

// Reads until a line whose text after the last progress line (which ends in
// a carriage return, not a line feed) is the one given. A tuning that goes
// on past the deadline without showing it fails the test there rather than
// after its minutes.
bool readUntilShown(EngineProcess& engine, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::optional<std::string> line = engine.readLine();
    if (!line) return false;
    const size_t cr = line->rfind('\r');
    if ((cr == std::string::npos ? *line : line->substr(cr + 1)) == text) return true;
  }
  ADD_FAILURE() << "\"" << text << "\" not shown within 60 s";
  return false;
}

// The loop reads on while the tuning runs: stop ends it and the engine goes
// on with its own weights, quit ends it and the engine. From all weights 0
// the benchmark positions take minutes to tune, one unit per epoch.
TEST(TuneCommand, StopAndQuitEndTheTuning) {
  ScratchDir dir;
  std::ofstream(dir.path + "/positions.fen") << labelledBenchPositions();
  const std::string position = std::string("position fen ") + BenchPositions[0] + "\n";
  for (const char* end : {"stop", "quit"}) {
    SCOPED_TRACE(end);
    EngineProcess engine({}, dir.path);
    engine.readLine();
    engine.send(position + "eval\n");
    const std::vector<std::string> before = engine.readUntil("eval: ");
    ASSERT_FALSE(before.empty());

    engine.send("tune\n");
    ASSERT_TRUE(readUntilShown(engine, "epoch 1"));
    engine.send(std::string(end) + "\n");
    ASSERT_TRUE(readUntilShown(engine, "info string tune stopped"));
    if (std::string(end) == "stop") {
      engine.send(position + "eval\nisready\n");
      const std::vector<std::string> after = engine.readUntil("readyok");
      ASSERT_EQ(after.size(), 2u);
      EXPECT_EQ(after[0], before.back());
      engine.send("quit\n");
    }
    EXPECT_EQ(engine.readAll(), std::vector<std::string>{});
    EXPECT_EQ(engine.wait(), 0);
  }
}

}  // namespace
