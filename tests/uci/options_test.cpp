// ThreadSanitizer checks these tests: an engine process applies options to its helpers.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "board/bitops.h"
#include "search/searcher.h"
#include "search/tt.h"
#include "support/engine_process.h"
#include "support/shared_files.h"
#include "support/syzygy.h"
#include "tablebase/tablebase.h"
#include "uci/options.h"

namespace {

// Printed by the engine for a setoption line it cannot split into a name and a value. It lives as
// long as the program, so the rows below may keep its c_str().
const std::string Invalid = "Fatal error: invalid parameters for setoption command";

// The whole reply is compared as one list, so an added, missing or reordered option line fails, as
// does a changed default or range. A new option needs its line here, in the place where the engine
// prints it.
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
                                           "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
                                           "option name Ponder type check default false",
                                           "option name Skill Level type spin default 20 min 0 max 20",
                                           "option name MultiPV type spin default 1 min 1 max 256",
                                           "option name Move Overhead type spin default 10 min 0 max 5000",
                                           "option name Clear Hash type button",
                                           "option name UCI_LimitStrength type check default false",
                                           "option name UCI_Elo type spin default 1500 min 1000 max 2300",
                                           "option name UCI_ShowWDL type check default false",
                                           "option name UCI_Chess960 type check default false",
                                           "uciok",
                                       }));
}

TEST(Setoption, Messages) {
  struct Case {
    const char* line;
    const char* reply;  // empty: nothing is printed
  };
  // All rows go to one engine in this order, so each setting stays until a later row changes it. A
  // number out of range is echoed as it was typed and the nearest bound is used: 99999999999, too
  // large for 32 bits, still gives 128.
  const Case cases[] = {
      {"setoption name Skill Level value 25", "info string Skill Level 25 is outside 0..20, 20 is used"},
      {"setoption name Skill Level value -5", "info string Skill Level -5 is outside 0..20, 0 is used"},
      {"setoption name Skill Level value 15", ""},
      {"setoption name Threads value 0", "info string Threads 0 is outside 1..1024, 1 is used"},
      {"setoption name Threads value 2", ""},
      {"setoption name Hash value 0", "info string Hash 0 is outside 1..1048576, 1 is used"},
      {"setoption name Hash value none", "info string Hash takes a number, not none"},
      {"setoption name Hash value 2500ms", "info string Hash takes a number, not 2500ms"},
      {"setoption name SyzygyProbeDepth value 500", "info string SyzygyProbeDepth 500 is outside 1..128, 128 is used"},
      {"setoption name SyzygyProbeDepth value 99999999999",
       "info string SyzygyProbeDepth 99999999999 is outside 1..128, 128 is used"},
      {"setoption name Some Thing value 3", "Unknown option Some Thing"},
      {"setoption name Skill value 3", "Unknown option Skill"},
      // Names match whatever their case; multi-word names too.
      {"setoption name hash value 64", ""},
      {"setoption name SKILL LEVEL value 3", ""},
      {"setoption name skill  level value 30", "info string Skill Level 30 is outside 0..20, 20 is used"},
      {"setoption name Ponder value true", ""},
      {"setoption name SyzygyPath value <empty>", ""},
      {"setoption name Hash value 2  ", ""},
      {{"setoption name Threads 4"}, Invalid.c_str()},
      {{"setoption name Hash value"}, Invalid.c_str()},
      {{"setoption name Hash value  "}, Invalid.c_str()},
      {{"setoption name Some Thing value"}, Invalid.c_str()},
      {{"setoption nam Hash valu 64"}, Invalid.c_str()},
      // Either word in its place is enough.
      {"setoption nam Hash value 64", ""},
      {"setoption name Hash valu 64", ""},
      {"setoption name Move Overhead value 6000", "info string Move Overhead 6000 is outside 0..5000, 5000 is used"},
      {"setoption name MultiPV value 0", "info string MultiPV 0 is outside 1..256, 1 is used"},
      {"setoption name multipv value 500", "info string MultiPV 500 is outside 1..256, 256 is used"},
      {"setoption name clear hash", ""},
      {"setoption name Clear Hash value now", ""},
      {"setoption name Clear", "Fatal error: invalid parameters for setoption command"},
      {"setoption name UCI_Elo value 900", "info string UCI_Elo 900 is outside 1000..2300, 1000 is used"},
      {"setoption name UCI_Elo value 3200", "info string UCI_Elo 3200 is outside 1000..2300, 2300 is used"},
      {"setoption name uci_limitstrength value TRUE", ""},
  };
  EngineProcess engine;
  engine.readLine();
  for (const Case& c : cases) {
    // Most accepted options print nothing, so there would be no line to wait for. The isready that
    // follows gives every row an end marker, and whatever the option printed stands before it.
    engine.send(std::string(c.line) + "\nisready\n");
    std::vector<std::string> expected;
    // With an empty reply only "readyok" is expected, so a message nobody asked for fails the row
    // too.
    if (*c.reply) expected.push_back(c.reply);
    expected.push_back("readyok");
    EXPECT_EQ(engine.readUntil("readyok"), expected) << c.line;
  }
  // The engine still searches with what was set.
  engine.send("position startpos\ngo depth 3\n");
  // By now the rows have left 2 threads, a 64 MB table, 256 lines and limited strength switched
  // on, so this search runs with all of them together.
  EXPECT_FALSE(engine.readUntil("bestmove").empty());
}

// The kernel refuses a terabyte at once when it does not overcommit freely
// and the machine has less memory and swap than that.
bool terabyteIsRefused() {
  // Mode 1 makes Linux grant any size without checking. A file that cannot be read counts as that
  // mode, so the answer is no and the test is skipped instead of failing.
  std::ifstream policy("/proc/sys/vm/overcommit_memory");
  int mode = 1;
  if (!(policy >> mode) || mode == 1) return false;
  std::ifstream info("/proc/meminfo");
  uint64_t totalKb = 0;
  // Each line is a key, a number and mostly a unit. Memory and swap are added up, both in kB.
  for (std::string key; info >> key;) {
    uint64_t kb = 0;
    info >> kb;
    if (key == "MemTotal:" || key == "SwapTotal:") totalKb += kb;
    // Drops the unit and the line feed. Otherwise "kB" would be read as the next key, the number
    // after it would fail to parse, and the loop would end before it reached SwapTotal.
    info.ignore(64, '\n');
  }
  // 2^30 kB is 2^40 bytes, the same terabyte as a Hash of 1048576 MB. A machine with 16 GB and no
  // swap has about 16.8 million kB, well below the 1073.7 million here.
  return totalKb < (uint64_t(1) << 30);
}

// A Hash size the machine cannot give keeps the table there was: the engine
// says so and goes on.
TEST(HashOption, SizeTheMachineCannotGiveKeepsTheTable) {
  if (!terabyteIsRefused()) GTEST_SKIP() << "this machine might give a terabyte";
  EngineProcess engine;
  engine.readLine();
  // 64 is set first so that the size named in the refusal is known and is not the default of 128.
  engine.send("setoption name Hash value 64\nsetoption name Hash value 1048576\nisready\n");
  EXPECT_EQ(
      engine.readUntil("readyok"),
      (std::vector<std::string>{"info string Hash 1048576 MB cannot be had; the table keeps its 64 MB", "readyok"}));
  engine.send("position startpos\ngo depth 4\n");
  EXPECT_TRUE(engine.readUntil("bestmove").back().starts_with("bestmove "));
}

// Runs one option line in this process and throws away what it prints, so the tests below judge
// only the state it leaves in the Searcher and the table.
void setoption(Searcher& main, const std::string& line) {
  testing::internal::CaptureStdout();
  setoptionCommand(main, line);
  testing::internal::GetCapturedStdout();
}

// Each line alone, on a fresh Searcher: the value, kept to its range,
// reaches the field the search reads, or the table's size.
TEST(Setoption, ValuesReachTheSearcherAndTheTable) {
  struct Case {
    std::vector<std::string> lines;
    // A plain function pointer, so the readers must be lambdas without captures. Each turns its
    // field into uint64_t, which lets one table check fields of different types.
    uint64_t (*read)(const Searcher&);
    uint64_t expected;
  };
  auto skill = [](const Searcher& s) { return uint64_t(s.skillLevel); };
  // The main search is itself one of the threads, so the helpers are one fewer: Threads 4 gives 3,
  // and -1 is raised to 1 and gives 0.
  auto helpers = [](const Searcher& s) { return uint64_t(s.helperCount); };
  auto probeDepth = [](const Searcher& s) { return uint64_t(s.tbProbeDepth); };
  // The table is global, not part of the Searcher, so its size outlasts a case and each Hash row
  // sets its own. One MB holds 16384 clusters, hence 65536 for 4 MB.
  auto clusters = [](const Searcher&) { return TT.clusterCount; };
  auto showWdl = [](const Searcher& s) { return uint64_t(s.showWdl); };
  // The last row sets true before false, so that the final 0 shows a change and not just an
  // untouched field.
  const Case cases[] = {
      {{"setoption name Skill Level value 10"}, skill, 10},
      {{"setoption name Skill Level value 21"}, skill, 20},
      {{"setoption name skill level value -3"}, skill, 0},
      {{"setoption name Skill Level value x"}, skill, 20},  // no number: the value stays
      {{"setoption name Threads value 4"}, helpers, 3},
      {{"setoption name Threads value -1"}, helpers, 0},
      {{"setoption name threads value 3"}, helpers, 2},
      {{"setoption name SyzygyProbeDepth value 7"}, probeDepth, 7},
      {{"setoption name SyzygyProbeDepth value 0"}, probeDepth, 1},
      {{"setoption name Hash value 4"}, clusters, 65536},
      {{"setoption name HASH valu 2"}, clusters, 32768},
      {{"setoption name Hash value -7"}, clusters, 16384},
      {{"setoption name Move Overhead value 250"}, [](const Searcher& s) { return uint64_t(s.moveOverhead); }, 250},
      {{"setoption name MultiPV value 4"}, [](const Searcher& s) { return uint64_t(s.multiPv); }, 4},
      {{"setoption name UCI_ShowWDL value true"}, showWdl, 1},
      {{"setoption name UCI_ShowWDL value true", "setoption name UCI_ShowWDL value false"}, showWdl, 0},
  };
  for (const Case& c : cases) {
    auto main = std::make_unique<Searcher>();
    for (const std::string& line : c.lines) setoption(*main, line);
    EXPECT_EQ(c.read(*main), c.expected) << c.lines.back();
  }
}

// The values a helper's search reads reach every helper, whether the
// helpers were there before the option or come after it.
TEST(Setoption, ValuesReachEveryHelper) {
  // Every option that sets a Searcher field, from the option table itself:
  // a new one is checked here as soon as it has its row. Each takes a value
  // other than its default.
  const std::vector<FieldOption> options = fieldOptions();
  // With no options the loops below would check nothing and still pass.
  ASSERT_FALSE(options.empty());
  // The upper bound, unless that is the default: a range of 0..20 with default 20 gives 0, and
  // 1..256 with default 1 gives 256.
  auto valueOf = [](const FieldOption& o) { return o.max != o.defaultValue ? o.max : o.min; };
  auto main = std::make_unique<Searcher>();
  // Two helpers exist while the options are set. Going to 5 threads afterwards calls for two more,
  // so both orders are covered by one check of all four.
  setoption(*main, "setoption name Threads value 3");
  for (const FieldOption& o : options)
    setoption(*main, "setoption name " + std::string(o.name) + " value " + std::to_string(valueOf(o)));
  setoption(*main, "setoption name Threads value 5");
  ASSERT_EQ(main->helperCount, 4u);
  for (const FieldOption& o : options) {
    // The option holds a pointer to a member, so the same row reads its field from the main
    // Searcher and from each helper.
    EXPECT_EQ((*main).*o.field, valueOf(o)) << o.name;
    for (uint32_t i = 0; i < main->helperCount; ++i)
      EXPECT_EQ(main->helpers[i].*o.field, valueOf(o)) << o.name << ", helper " << i;
  }
  setoption(*main, "setoption name Threads value 1");
}

// Clear Hash empties the table and keeps its size.
TEST(Setoption, ClearHashEmptiesTheTable) {
  auto main = std::make_unique<Searcher>();
  setoption(*main, "setoption name Hash value 1");
  const uint64_t key = 0x123456789abcdefULL;
  store(MOVE_NONE, 77, 5, 0, BOUND_EXACT, key);
  TTHit hit;
  // The entry must be found before the clear, or the miss after it would prove nothing.
  ASSERT_TRUE(probe(key, 0, hit));
  setoption(*main, "setoption name Clear Hash");
  EXPECT_FALSE(probe(key, 0, hit));
  EXPECT_EQ(TT.clusterCount, 16384u);
}

// The value is the whole rest of the line, so a table directory with a blank
// in its name loads.
TEST(Setoption, SyzygyPathWithBlanks) {
  if (!requireSyzygy()) return;
  const std::filesystem::path tables = syzygyDir();
  // The blank in the name is what is tested. The process id keeps test processes that run at the
  // same time out of each other's directory.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tavrik tables " + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const char* file : {"KQvK.rtbw", "KQvK.rtbz"}) std::filesystem::copy_file(tables / file, dir / file);

  auto main = std::make_unique<Searcher>();
  setoption(*main, "setoption name SyzygyPath value " + dir.string());
  // King and queen against king is three pieces, the only ending copied here. A failure does not
  // stop the test, so the directory is still removed.
  EXPECT_EQ(tbLargest(), 3);
  // Unloads the tables before their files are deleted, so later tests in this process do not start
  // with them.
  setoption(*main, "setoption name syzygypath value <empty>");
  EXPECT_EQ(tbLargest(), 0);
  std::filesystem::remove_all(dir);
}

}  // namespace
