#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/bitops.h"
#include "board/tokens.h"
#include "search/searcher.h"
#include "search/tt.h"
#include "support/engine_process.h"
#include "tablebase/tablebase.h"
#include "uci/options.h"

namespace {

const std::string Invalid = "Fatal error: invalid parameters for setoption command";

TEST(UciReply, IdentifiesTheEngineAndListsItsOptions) {
  EngineProcess engine;
  engine.readLine();
  engine.send("uci\n");
  EXPECT_EQ(engine.readUntil("uciok"), (std::vector<std::string>{
                                           std::string("id name Tavrik 2.6.0") + BUILD_SUFFIX,
                                           "id author Velmorin",
                                           "option name Hash type spin default 128 min 1 max 1048576",
                                           "option name Threads type spin default 1 min 1 max 1024",
                                           "option name SyzygyPath type string default <empty>",
                                           "option name SyzygyProbeDepth type spin default 1 min 1 max 128",
                                           "option name Ponder type check default false",
                                           "option name Skill Level type spin default 20 min 0 max 20",
                                           "uciok",
                                       }));
}

TEST(Setoption, Messages) {
  struct Case {
    const char* line;
    const char* reply;  // empty: nothing is printed
  };
  const Case cases[] = {
      {"setoption name Skill Level value 25", "Unable set level value. Make sure number is correct"},
      {"setoption name Skill Level value 15", ""},
      {"setoption name Threads value 0", "Unable set threads value. Make sure number is correct"},
      {"setoption name Threads value 2000", "Unable set threads value. Make sure number is correct"},
      {"setoption name Threads value 2", ""},
      {"setoption name hash value 64", "Unknown option hash"},
      {"setoption name Some Thing value 3", "Unknown option Some Thing"},
      {"setoption name Ponder value true", ""},
      {"setoption name SyzygyProbeDepth value 500", ""},
      {"setoption name SyzygyPath value <empty>", ""},
      {"setoption name Hash value 2", ""},
      {"setoption name Threads 4", Invalid.c_str()},
      {"setoption name Hash value", Invalid.c_str()},
      {"setoption name Some Thing value", Invalid.c_str()},
      {"setoption nam Hash valu 64", Invalid.c_str()},
      // Either word in its place is enough.
      {"setoption nam Hash value 64", ""},
      {"setoption name Hash valu 64", ""},
  };
  EngineProcess engine;
  engine.readLine();
  for (const Case& c : cases) {
    engine.send(std::string(c.line) + "\nisready\n");
    std::vector<std::string> expected;
    if (*c.reply) expected.push_back(c.reply);
    expected.push_back("readyok");
    EXPECT_EQ(engine.readUntil("readyok"), expected) << c.line;
  }
  // The engine still searches with what was set.
  engine.send("position startpos\ngo depth 3\n");
  EXPECT_FALSE(engine.readUntil("bestmove").empty());
}

TEST(Setoption, HashThatCannotBeAllocatedEndsTheEngine) {
  for (const char* value : {"0", "none"}) {
    EngineProcess engine;
    engine.readLine();
    engine.send(std::string("setoption name Hash value ") + value + "\nisready\n");
    EXPECT_EQ(engine.readAll(),
              std::vector<std::string>{"Fatal error: unable to allocate memory for transposition table"});
    EXPECT_EQ(engine.wait(), 1);
  }
}

void setoption(Searcher& main, const std::string& line) {
  testing::internal::CaptureStdout();
  setoptionCommand(main, splitTokens(line));
  testing::internal::GetCapturedStdout();
}

TEST(Setoption, ValuesReachTheSearcherAndTheTable) {
  auto main = std::make_unique<Searcher>();
  setoption(*main, "setoption name Skill Level value 10");
  EXPECT_EQ(main->skillLevel, 10);
  setoption(*main, "setoption name Skill Level value 21");
  EXPECT_EQ(main->skillLevel, 10);
  setoption(*main, "setoption name Skill Level value -3");
  EXPECT_EQ(main->skillLevel, -3);

  setoption(*main, "setoption name Threads value 4");
  EXPECT_EQ(main->helperCount, 3u);
  setoption(*main, "setoption name Threads value 1025");
  EXPECT_EQ(main->helperCount, 3u);
  setoption(*main, "setoption name Threads value 1");
  EXPECT_EQ(main->helperCount, 0u);

  setoption(*main, "setoption name SyzygyProbeDepth value 7");
  EXPECT_EQ(main->tbProbeDepth, 7);

  setoption(*main, "setoption name Hash value 4");
  EXPECT_EQ(TT.clusterCount, 65536u);
  setoption(*main, "setoption name Hash valu 2");
  EXPECT_EQ(TT.clusterCount, 32768u);

  const std::string dir = TAVRIK_SOURCE_DIR "/../shared/syzygy";
  if (std::filesystem::exists(dir + "/KQvK.rtbw")) {
    setoption(*main, "setoption name SyzygyPath value " + dir);
    EXPECT_GE(tbLargest(), 3);
    setoption(*main, "setoption name SyzygyPath value <empty>");
    EXPECT_EQ(tbLargest(), 0);
  }
}

}  // namespace
