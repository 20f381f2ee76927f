// ThreadSanitizer checks these tests: an engine process reads commands while it searches.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/bitops.h"
#include "board/position.h"
#include "search/searcher.h"
#include "search/tt.h"
#include "support/engine_process.h"
#include "tablebase/tablebase.h"
#include "uci/loop.h"

namespace {

const std::string Banner = std::string("Tavrik 2.6.0") + BUILD_SUFFIX + " by Velmorin";

TEST(CommandLoop, BannerThenQuit) {
  EngineProcess engine;
  EXPECT_EQ(engine.readLine(), Banner);
  // Nothing after "quit" is read, not even in the same write.
  engine.send("quit\nisready\n");
  EXPECT_EQ(engine.readAll(), std::vector<std::string>{});
  EXPECT_EQ(engine.wait(), 0);
}

// Lines no command word begins are ignored, as the protocol asks, with one
// info string for a word that is not a command; leading blanks do not count.
TEST(CommandLoop, UnknownLinesAreIgnored) {
  struct Case {
    const char* line;
    const char* reply;  // empty: nothing is printed
  };
  const Case cases[] = {
      {"", ""},
      {"\r", ""},
      {"   ", ""},
      {"debug on", ""},
      {"debug off", ""},
      {"register later", ""},
      {"Uci", "info string Unknown command Uci"},
      {"qui", "info string Unknown command qui"},
      {"xquit now", "info string Unknown command xquit"},
  };
  EngineProcess engine;
  engine.readLine();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("line \"") + c.line + "\"");
    engine.send(std::string(c.line) + "\nisready\n");
    std::vector<std::string> expected;
    if (*c.reply) expected.push_back(c.reply);
    expected.push_back("readyok");
    EXPECT_EQ(engine.readUntil("readyok"), expected);
  }
  engine.send(" \tuci\n");
  EXPECT_EQ(engine.readUntil("uciok").back(), "uciok");
  engine.send("quit\n");
  EXPECT_EQ(engine.wait(), 0);
}

TEST(CommandLoop, EndOfInputEndsTheEngine) {
  EngineProcess engine;
  engine.readLine();
  // A last line without its line feed is still a command.
  engine.send("isready");
  engine.closeInput();
  EXPECT_EQ(engine.readAll(), std::vector<std::string>{"readyok"});
  EXPECT_EQ(engine.wait(), 0);
}

// A line runs the first command whose word begins it, whatever follows.
TEST(CommandLoop, CommandsMatchByPrefix) {
  struct Case {
    const char* line;
    const char* answerPrefix;
  };
  const Case cases[] = {
      {"uci ", "uciok"},
      {"uci\r", "uciok"},
      {"ucinewgamex", "readyok"},  // new game, not the uci reply
      {"isreadyx", "readyok"},
      {"stopped", "readyok"},
      {"gofast depth 1", "bestmove"},
      {"positionx startpos moves e2e4", "readyok"},
      {"evaluate", "eval: "},
      {"perfto 1", "Nodes searched: 20"},
      {"ponderhits", "readyok"},  // last: a ponderhit without a search is not the loop's concern
  };
  EngineProcess engine;
  engine.readLine();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    if (std::string(c.answerPrefix) == "readyok") {
      // The command itself answers nothing, so it cannot be another one.
      engine.send(std::string(c.line) + "\nisready\n");
      EXPECT_EQ(engine.readUntil("readyok"), std::vector<std::string>{"readyok"});
    } else {
      engine.send(std::string(c.line) + "\n");
      for (const auto& line : engine.readUntil(c.answerPrefix)) EXPECT_FALSE(line.starts_with("info string")) << line;
      engine.send("isready\n");
      EXPECT_EQ(engine.readLine(), "readyok");
    }
  }
  engine.send("quitting\n");
  EXPECT_EQ(engine.readAll(), std::vector<std::string>{});
  EXPECT_EQ(engine.wait(), 0);
}

TEST(CommandLoop, UciReplyIdentifiesTheBuild) {
  EngineProcess engine;
  engine.readLine();
  engine.send("uci\n");
  auto lines = engine.readUntil("uciok");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], std::string("id name Tavrik 2.6.0") + BUILD_SUFFIX);
  EXPECT_EQ(lines[1], "id author Velmorin");
}

// "quit" ends the process at once even while a search thread is running.
TEST(CommandLoop, QuitDuringASearch) {
  EngineProcess engine;
  engine.readLine();
  engine.send("go infinite\n");
  EXPECT_TRUE(engine.readLine().has_value());  // the search has started
  engine.send("quit\n");
  for (const auto& line : engine.readAll()) EXPECT_FALSE(line.starts_with("bestmove")) << line;
  EXPECT_EQ(engine.wait(), 0);
}

// Commands that read or move the main Position end a running infinite
// search first, so its answer comes before theirs and nothing races it.
TEST(CommandLoop, PositionCommandsWaitForTheSearchToEnd) {
  EngineProcess engine;
  engine.readLine();
  engine.send("position startpos\ngo infinite\nperft 1\n");
  auto lines = engine.readUntil("Nodes searched");
  std::vector<std::string> answers;
  for (const auto& line : lines)
    if (!line.starts_with("info ")) answers.push_back(line);
  ASSERT_EQ(answers.size(), 23u);
  EXPECT_TRUE(answers[0].starts_with("bestmove ")) << answers[0];
  EXPECT_EQ(answers[22], "Nodes searched: 20");

  engine.send("go infinite\neval\n");
  answers.clear();
  for (const auto& line : engine.readUntil("eval: "))
    if (!line.starts_with("info ")) answers.push_back(line);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[0].starts_with("bestmove ")) << answers[0];
  EXPECT_EQ(answers[1], "eval: 20");
}

// A line ended by CR LF means what the same line ended by LF means: the
// carriage return neither drops the last move nor spoils the position word.
TEST(CommandLoop, CarriageReturnBeforeTheLineFeedIsDropped) {
  struct Case {
    const char* lines;
    const char* answer;
  };
  const Case cases[] = {
      {"position startpos moves e2e4 e7e5\r\nperft 1\r\n", "Nodes searched: 29"},
      {"position startpos moves e2e4 e7e5\nposition startpos\r\nperft 1\r\n", "Nodes searched: 20"},
      {"position fen k7/8/8/8/8/8/8/6RK w - - 0 1\r\nperft 1\r\n", "Nodes searched: 15"},
      {"position startpos moves e2e4 e7e5\r\ngo depth 1\r\n", "bestmove "},
      {"setoption name Skill Level value 0\r\nsetoption name Threads value 2\r\nisready\r\n", "readyok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EngineProcess engine;
    engine.readLine();
    engine.send(c.lines);
    auto lines = engine.readUntil(c.answer);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with(c.answer)) << lines.back();
    for (const auto& line : lines) EXPECT_FALSE(line.starts_with("Unknown option")) << line;
    engine.send("quit\r\n");
    EXPECT_EQ(engine.wait(), 0);
  }
}

// The loop runs on any input stream, in this process: a test or a fuzzer
// feeds it lines. It returns with the search thread idle, whatever search
// the input left running, and that search prints no answer; a search that a
// command stopped before still answers.
TEST(CommandLoop, RunsCommandsFromAStream) {
  ASSERT_TRUE(allocateClusters(1024));
  tbInit("");
  struct Case {
    const char* input;
    const char* lastLine;
    int answers;
  };
  const Case cases[] = {
      {"position startpos moves e2e4 e7e5\r\nperft 1\r\nisready\r\nquit\r\nperft 1\n", "readyok", 0},
      {"position startpos\ngo infinite\n", "", 0},
      {"position startpos\ngo infinite\nisready\nbogus\n", "readyok", 0},
      {"go ponder wtime 1000 btime 1000\nsetoption name Threads value 3\nstop\ngo infinite\nquit\n", "", 1},
      {"position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1\ngo infinite\nquit\n", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto main = std::make_unique<Searcher>();
    setStartPosition(main->position);
    std::istringstream input(c.input);
    testing::internal::CaptureStdout();
    const int status = runCommands(*main, input);
    std::istringstream output(testing::internal::GetCapturedStdout());
    EXPECT_EQ(status, 0);
    std::string line, last;
    int answers = 0;
    while (std::getline(output, line)) {
      if (line.starts_with("bestmove"))
        ++answers;
      else if (!line.starts_with("info "))
        last = line;
    }
    EXPECT_EQ(last, c.lastLine);
    EXPECT_EQ(answers, c.answers);
  }
}

// Only the single argument "bench" runs the benchmark instead of the loop.
TEST(CommandLoop, CommandLineBenchSkipsTheBanner) {
  EngineProcess bench({"bench"});
  EXPECT_EQ(bench.readLine(), "Running benchmark");
  bench.terminate();

  const std::vector<std::vector<std::string>> loopArguments = {{"bench2"}, {"bench", "bench"}, {"Bench"}, {"x"}};
  for (const auto& args : loopArguments) {
    SCOPED_TRACE(args[0] + " and " + std::to_string(args.size() - 1) + " more");
    EngineProcess engine(args);
    EXPECT_EQ(engine.readLine(), Banner);
    engine.send("quit\n");
    EXPECT_EQ(engine.wait(), 0);
  }
}

}  // namespace
