// ThreadSanitizer checks these tests: commands arrive during searches.
#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/engine_process.h"
#include "support/info_lines.h"
#include "support/lines.h"

namespace {

const std::string OnlyMoveFen = "k7/8/8/8/8/8/1q6/K7 w - - 0 1";  // Kxb2 is the only move

std::vector<std::string> withoutInfo(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& l : lines)
    if (!startsWith(l, "info ")) kept.push_back(l);
  return kept;
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class SearchCommands : public ::testing::Test {
 protected:
  void SetUp() override { engine.readLine(); }  // banner

  // Everything up to readyok, which must follow all earlier answers.
  std::vector<std::string> syncLines() {
    engine.send("isready\n");
    return engine.readUntil("readyok");
  }

  EngineProcess engine;
};

// A stop that arrives before the search thread has begun still ends that
// search, and each go gets exactly one answer.
TEST_F(SearchCommands, StopRightAfterGoInfiniteIsNeverLost) {
  engine.send("position startpos\n");
  for (int i = 0; i < 200; ++i) {
    engine.send("go infinite\nstop\n");
    auto lines = engine.readUntil("bestmove");
    ASSERT_FALSE(lines.empty()) << "round " << i;
    ASSERT_TRUE(startsWith(lines.back(), "bestmove ")) << "round " << i;
  }
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

// The answer of a stopped search comes before the reply to anything sent
// after the stop; a reply that overtook it would make a GUI's permanent brain
// take the bestmove for the next search's. Helpers take longest to end.
TEST_F(SearchCommands, StopAnswersBeforeTheNextCommand) {
  struct Case {
    const char* threads;
    const char* next;
    const char* reply;
  };
  const Case cases[] = {{"1", "isready", "readyok"}, {"8", "isready", "readyok"}, {"8", "uci", "id name "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.threads) + " threads, stop then " + c.next);
    engine.send(std::string("setoption name Threads value ") + c.threads + "\nposition startpos\n");
    for (int round = 0; round < 10; ++round) {
      engine.send("go infinite\n");
      engine.readUntil("info depth 1 ");
      engine.send(std::string("stop\n") + c.next + "\n");
      auto lines = withoutInfo(engine.readUntil(c.reply));
      ASSERT_EQ(lines.size(), 2u) << "round " << round;
      EXPECT_TRUE(startsWith(lines[0], "bestmove ")) << "round " << round << ": " << lines[0];
      if (std::string(c.next) == "uci") engine.readUntil("uciok");
    }
  }
}

// GUIs send isready during analysis: readyok comes at once, and the search
// goes on until stop.
TEST_F(SearchCommands, IsreadyDuringASearchAnswersAtOnceAndTheSearchGoesOn) {
  engine.send("position startpos\n");
  for (const char* go : {"go infinite\n", "go ponder wtime 100000 btime 100000\n", "go depth 60\n"}) {
    for (int i = 0; i < 20; ++i) {
      engine.send(go);
      engine.send("isready\n");
      auto lines = engine.readUntil("readyok");
      ASSERT_EQ(countStarting(lines, "bestmove"), 0) << go << " round " << i;
      if (i == 0) {
        pause(300);
        engine.send("isready\n");
        lines = engine.readUntil("readyok");
        ASSERT_EQ(countStarting(lines, "bestmove"), 0) << go;
        ASSERT_GE(countStarting(lines, "info depth "), 1) << go;  // still searching
      }
      engine.send("stop\n");
      lines = engine.readUntil("bestmove");
      ASSERT_TRUE(startsWith(lines.back(), "bestmove ")) << go << " round " << i;
    }
  }
}

TEST_F(SearchCommands, StopWhilePonderingAnswersWithPonderMove) {
  // Skill Level 1 ends the iterations at depth 5, so the ponder search is
  // waiting with a finished variation when the stop arrives.
  engine.send(
      "setoption name Skill Level value 1\n"
      "position startpos moves e2e4\ngo ponder wtime 100000 btime 100000\n");
  std::string info = engine.readUntil("info depth 5 ").back();
  auto pv = info.find(" pv ");
  ASSERT_NE(pv, std::string::npos) << info;
  std::istringstream moves(info.substr(pv + 4));
  std::string best, reply;
  moves >> best >> reply;
  ASSERT_FALSE(reply.empty()) << info;
  engine.send("stop\n");
  EXPECT_EQ(engine.readUntil("bestmove").back(), "bestmove " + best + " ponder " + reply);
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

TEST_F(SearchCommands, PonderhitTurnsThePonderSearchIntoTheTimedOne) {
  engine.send("position startpos\ngo ponder movetime 300\n");
  engine.readUntil("info depth 3 ");
  engine.send("ponderhit\n");
  auto lines = engine.readUntil("bestmove", 5000);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(startsWith(lines.back(), "bestmove "));
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

// After ponderhit the info lines go on counting their time from the go, so
// it never runs backwards, while the budget counts from the ponderhit: a
// movetime of 300 still has its 300 ms after the pondering the engine has
// shown (half a second or more). The answer's wait is measured here, as the
// last info line may come from before the budget ran out.
TEST_F(SearchCommands, PonderhitKeepsTheTimeOfTheGoAndTimesTheBudgetFromItself) {
  engine.send("position startpos\ngo ponder movetime 300\n");
  std::vector<std::string> lines;
  int64_t pondered = 0;
  while (pondered < 500) {
    auto line = engine.readLine();
    ASSERT_TRUE(line.has_value());
    lines.push_back(*line);
    pondered = std::max(pondered, field(*line, "time"));
  }
  const auto hit = std::chrono::steady_clock::now();
  engine.send("ponderhit\n");
  auto after = engine.readUntil("bestmove", 5000);
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - hit).count();
  ASSERT_FALSE(after.empty());
  ASSERT_TRUE(startsWith(after.back(), "bestmove ")) << after.back();
  EXPECT_GE(waited, 290);  // whole milliseconds on both clocks
  lines.insert(lines.end(), after.begin(), after.end());
  int64_t previous = 0;
  for (const std::string& line : lines) {
    const int64_t time = field(line, "time");
    if (time < 0) continue;
    EXPECT_GE(time, previous) << line;
    previous = time;
  }
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

// A ponder search answers only after ponderhit or stop; a ponderhit sent
// while no ponder search runs must not carry over to the next one.
TEST_F(SearchCommands, PonderSearchWaitsAndStrayPonderhitIsIgnored) {
  engine.send("position startpos\ngo depth 2\n");
  engine.readUntil("bestmove");
  engine.send("ponderhit\ngo ponder movetime 50\n");
  pause(500);
  engine.send("uci\n");
  auto lines = engine.readUntil("uciok");
  EXPECT_EQ(countStarting(lines, "bestmove"), 0);
  engine.send("stop\n");
  engine.readUntil("bestmove");

  // With a single legal move the ponder search shows the move's score and
  // answers nothing until ponderhit, then plays that move.
  engine.send("position fen " + OnlyMoveFen + "\ngo ponder wtime 1000 btime 1000\n");
  pause(300);
  engine.send("uci\n");
  lines = engine.readUntil("uciok");
  EXPECT_TRUE(startsWith(lines.front(), "info depth 4 ")) << lines.front();
  EXPECT_EQ(countStarting(lines, "bestmove"), 0);
  engine.send("ponderhit\n");
  EXPECT_EQ(engine.readLine(), "bestmove a1b2");
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

// A go without limits searches until stop, like "go infinite"; so does a go
// with "ponder" anywhere among its words until ponderhit or stop.
TEST_F(SearchCommands, BareGoAndPonderAnywhereWaitForStop) {
  engine.send("position startpos\n");
  for (const char* go : {"go", "go searchmoves e2e4", "go wtime 100000 btime 100000 ponder",
                         "go wtime 100000 ponder btime 100000 movestogo 1"}) {
    SCOPED_TRACE(go);
    engine.send(std::string(go) + "\n");
    pause(300);
    engine.send("uci\n");
    EXPECT_EQ(countStarting(engine.readUntil("uciok"), "bestmove"), 0);
    engine.send("stop\n");
    EXPECT_TRUE(startsWith(engine.readUntil("bestmove").back(), "bestmove "));
  }
  // The ponder search turns into its timed search at ponderhit.
  engine.send("go wtime 2000 btime 2000 ponder\n");
  pause(300);
  engine.send("ponderhit\n");
  EXPECT_TRUE(startsWith(engine.readUntil("bestmove", 3000).back(), "bestmove "));
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

TEST_F(SearchCommands, PonderhitAfterTheIterationCapAnswersAtOnce) {
  // A position with a forced mate reaches the last iteration at once.
  engine.send("position fen 6k1/5ppp/8/8/8/8/8/4R1K1 w - - 0 1\ngo ponder wtime 100000 btime 100000\n");
  engine.readUntil("info depth 127 ");
  engine.send("ponderhit\n");
  EXPECT_EQ(engine.readUntil("bestmove").back(), "bestmove e1e8");
}

TEST_F(SearchCommands, GoDuringAnInfiniteSearchIsRefusedAndTheSearchGoesOn) {
  engine.send("position startpos\ngo infinite\ngo depth 1\n");
  auto lines = engine.readUntil("Fatal error");
  EXPECT_EQ(lines.back(), "Fatal error: search already running");
  EXPECT_EQ(countStarting(lines, "bestmove"), 0);
  engine.send("stop\n");
  engine.readUntil("bestmove ");
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

// A setoption during a search that ends only on stop or ponderhit brings no
// answer: it is held, stop and ponderhit are still read, and it applies to
// the searches after that one.
TEST_F(SearchCommands, SetoptionDuringAnalysisOrPonderingWaitsForTheSearchEnd) {
  struct Case {
    const char* go;
    const char* end;
  };
  const Case cases[] = {
      {"go infinite", "stop"},
      {"go ponder wtime 10000 btime 10000", "ponderhit"},
      {"go ponder wtime 10000 btime 10000", "stop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.go) + ", then " + c.end);
    engine.send(std::string("setoption name MultiPV value 1\nposition startpos\n") + c.go + "\n");
    engine.readUntil("info depth 2 ");
    engine.send("setoption name MultiPV value 2\nisready\n");
    EXPECT_EQ(countStarting(engine.readUntil("readyok"), "bestmove"), 0);
    engine.send(std::string(c.end) + "\n");
    auto lines = engine.readUntil("bestmove");
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(startsWith(lines.back(), "bestmove ")) << lines.back();
    engine.send("go depth 4\n");
    lines = engine.readUntil("bestmove");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return startsWith(l, "info depth 4 ") && field(l, "multipv") == 2;
    }));
  }
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

TEST_F(SearchCommands, GoDuringATimedSearchWaitsForIt) {
  engine.send("position startpos\ngo depth 9\ngo depth 1\n");
  auto first = engine.readUntil("bestmove");
  EXPECT_TRUE(startsWith(first[first.size() - 2], "info depth 9 "));
  auto second = engine.readUntil("bestmove");
  ASSERT_EQ(second.size(), 2u);
  EXPECT_TRUE(startsWith(second[0], "info depth 1 "));
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

// Commands that change what a search reads stop a running search first, so
// the loop goes on reading: the search answers, then the command runs.
TEST_F(SearchCommands, CommandsThatNeedTheSearchIdleStopItFirst) {
  for (const char* command : {"position startpos moves e2e4", "setoption name Hash value 2", "ucinewgame", "eval",
                              "perft 1", "setoption name Threads value 2", "setoption name Threads value 1"}) {
    for (const char* go : {"go depth 60", "go nodes 2000000000", "go wtime 3600000 btime 3600000"}) {
      SCOPED_TRACE(std::string(go) + ", then " + command);
      engine.send(std::string("position startpos\n") + go + "\n");
      engine.readUntil("info depth 2 ");
      engine.send(std::string(command) + "\nisready\n");
      auto lines = withoutInfo(engine.readUntil("readyok", 5000));
      ASSERT_FALSE(lines.empty());
      EXPECT_TRUE(startsWith(lines.front(), "bestmove ")) << lines.front();
      EXPECT_EQ(countStarting(lines, "bestmove "), 1);
    }
  }
}

// A perft runs on the search thread, and the loop goes on reading: isready
// answers after its count, and only stop and quit end it; every other
// command, and the end of input, waits for the count, so a script's batch
// of commands gets every one. perft 9 runs for hours.
TEST_F(SearchCommands, PerftEndsOnlyOnStopOrQuit) {
  engine.send("position startpos\nperft 3\nisready\n");
  auto lines = engine.readUntil("readyok");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Nodes searched: 8902");

  engine.send("perft 9\n");
  pause(200);
  engine.send("stop\n");
  EXPECT_EQ(withoutInfo(engine.readUntil("info string perft stopped", 3000)), std::vector<std::string>{});
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});

  // A readyok waits for the count, and the commands behind it are read.
  engine.send("perft 9\nisready\nstop\n");
  EXPECT_EQ(engine.readUntil("readyok", 3000), (std::vector<std::string>{"info string perft stopped", "readyok"}));

  struct Case {
    const char* command;
    const char* answer;
  };
  const Case cases[] = {
      {"go depth 1", "bestmove "},
      {"position startpos moves e2e4\nperft 1", "Nodes searched: 20"},  // counted after e2e4
      {"perft 2", "Nodes searched: 400"},
      {"setoption name Hash value 1\nisready", "readyok"},
      {"ucinewgame\nisready", "readyok"},
      {"eval", "eval: "},
      {"uci", "uciok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    engine.send(std::string("position startpos\nperft 4\n") + c.command + "\n");
    lines = engine.readUntil(c.answer);
    ASSERT_GE(lines.size(), 23u);
    EXPECT_EQ(lines[21], "Nodes searched: 197281");
    EXPECT_EQ(countStarting(lines, "info string"), 0);
  }
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});

  engine.send("perft 9\n");
  pause(200);
  engine.send("quit\n");
  EXPECT_EQ(engine.wait(3000), 0);

  EngineProcess script;
  script.readLine();
  script.send("position startpos\nperft 4\n");
  script.closeInput();
  lines = script.readAll();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Nodes searched: 197281");
  EXPECT_EQ(script.wait(), 0);
}

// searchmoves restricts the root, for the main search and its helpers: every
// variation starts with one of the listed moves; a text that is no legal
// move is left out of the list.
TEST_F(SearchCommands, SearchmovesRestrictsTheRoot) {
  struct Case {
    const char* threads;
    const char* go;
    std::vector<std::string> allowed;
  };
  const std::vector<Case> cases = {
      {"1", "go depth 6 searchmoves a2a3 h2h4", {"a2a3", "h2h4"}},
      {"1", "go searchmoves g1h3 depth 5", {"g1h3"}},
      {"3", "go depth 6 searchmoves b1a3 e2e5 xyz f2f3", {"b1a3", "f2f3"}},
      {"1", "go movetime 200 searchmoves d2d4", {"d2d4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    engine.send(std::string("setoption name Threads value ") + c.threads + "\nposition startpos\n" + c.go + "\n");
    auto lines = engine.readUntil("bestmove");
    ASSERT_GE(lines.size(), 2u);
    for (const std::string& line : lines) {
      auto at = line.find(startsWith(line, "bestmove ") ? "bestmove " : " pv ");
      if (at == std::string::npos) continue;
      std::istringstream words(line.substr(at));
      std::string word, first;
      words >> word >> first;
      EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), first), c.allowed.end()) << line;
    }
  }
}

// Every limit of a go applies beside the others, whatever their order: a
// clock or a movetime ends a search whose depth, node or mate limit lies far
// away, and a depth reached first ends one with a far clock.
TEST_F(SearchCommands, EveryLimitAppliesBesideTheClock) {
  engine.send("position startpos\n");
  for (const char* go :
       {"go wtime 300 btime 300 depth 40", "go depth 40 wtime 300 btime 300", "go wtime 300 btime 300 nodes 2000000000",
        "go mate 20 wtime 300 btime 300", "go depth 40 movetime 200", "go nodes 2000000000 depth 40 movetime 200"}) {
    SCOPED_TRACE(go);
    engine.send(std::string(go) + "\n");
    auto lines = engine.readUntil("bestmove", 5000);
    ASSERT_FALSE(lines.empty());
    ASSERT_TRUE(startsWith(lines.back(), "bestmove ")) << lines.back();
  }
  for (const char* go : {"go depth 3 wtime 100000 btime 100000", "go wtime 100000 btime 100000 depth 3"}) {
    engine.send(std::string(go) + "\n");
    auto lines = engine.readUntil("bestmove");
    ASSERT_GE(lines.size(), 2u) << go;
    EXPECT_TRUE(startsWith(lines[lines.size() - 2], "info depth 3 ")) << go << ": " << lines[lines.size() - 2];
  }
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

// go mate N ends once a mate in N moves or less is found; a shorter N than
// the position holds searches on until stop.
TEST_F(SearchCommands, GoMateEndsOnAMateInTime) {
  const std::string mateInTwo = "position fen 7k/8/5K2/8/8/8/8/Q7 w - - 0 1\n";
  engine.send(mateInTwo + "go mate 2\n");
  auto lines = engine.readUntil("bestmove", 5000);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[lines.size() - 2].find(" score mate 2 "), std::string::npos) << lines[lines.size() - 2];
  engine.send("position startpos\ngo mate 1\n");
  pause(300);
  engine.send("uci\n");
  EXPECT_EQ(countStarting(engine.readUntil("uciok"), "bestmove"), 0);
  engine.send("stop\n");
  EXPECT_TRUE(startsWith(engine.readUntil("bestmove").back(), "bestmove "));
}

// A long search keeps the GUI informed: after the first second the root
// move being searched, a progress line about once a second, table use and
// speed on every line, and on stop the last finished result again, with the
// move the answer plays.
TEST_F(SearchCommands, LongSearchReportsProgress) {
  engine.send("position startpos\ngo infinite\n");
  pause(2600);
  engine.send("stop\n");
  auto lines = engine.readUntil("bestmove");
  ASSERT_GE(lines.size(), 3u);
  int progress = 0, currmove = 0;
  for (const std::string& line : lines) {
    if (line.find(" currmove ") != std::string::npos) {
      ++currmove;
      EXPECT_NE(line.find(" currmovenumber "), std::string::npos) << line;
    } else if (startsWith(line, "info depth ") && line.find(" pv ") == std::string::npos) {
      ++progress;
      EXPECT_NE(line.find(" nps "), std::string::npos) << line;
    } else if (startsWith(line, "info depth ")) {
      EXPECT_NE(line.find(" nps "), std::string::npos) << line;
      EXPECT_NE(line.find(" hashfull "), std::string::npos) << line;
    }
  }
  EXPECT_GE(progress, 1);
  EXPECT_GE(currmove, 1);
  const std::string& last = lines[lines.size() - 2];
  ASSERT_TRUE(startsWith(last, "info depth ")) << last;
  std::istringstream pv(last.substr(last.find(" pv ") + 4));
  std::string first;
  pv >> first;
  EXPECT_TRUE(startsWith(lines.back(), "bestmove " + first + " ")) << last << " / " << lines.back();
}

TEST_F(SearchCommands, GoWithAMissingValueStartsNothing) {
  engine.send("position startpos\n");
  for (const char* go : {"go depth", "go wtime", "go wtime 1000 btime", "go ponder movetime", "go nodes", "go mate"}) {
    engine.send(std::string(go) + "\n");
    EXPECT_EQ(syncLines(), (std::vector<std::string>{"Fatal error: invalid parameters for go command", "readyok"}))
        << go;
  }
}

// A limit of 0 or less ends the search after its first iteration; read as
// no limit, it left a search that only stop ended, and the next go waited
// for it for ever.
TEST_F(SearchCommands, ZeroOrNegativeLimitsAnswerAfterTheFirstIteration) {
  engine.send("position startpos\n");
  for (const char* go : {"go nodes 0", "go nodes -1", "go depth 0", "go depth -3", "go nodes 0ue 5"}) {
    engine.send(std::string(go) + "\ngo depth 1\n");
    for (int answer = 0; answer < 2; ++answer) {
      auto lines = engine.readUntil("bestmove", 5000);
      ASSERT_GE(lines.size(), 2u) << go;
      EXPECT_TRUE(startsWith(lines[lines.size() - 2], "info depth 1 ")) << go << ": " << lines[lines.size() - 2];
    }
  }
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

TEST_F(SearchCommands, NegativeClockAnswersAtOnce) {
  engine.send("position startpos\ngo wtime -120 btime -300 winc -5\n");
  auto lines = withoutInfo(engine.readUntil("bestmove", 5000));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(startsWith(lines[0], "bestmove "));
}

TEST_F(SearchCommands, GameOverAnswers) {
  struct Case {
    const char* fen;
    const char* result;
    const char* bestmove;
  };
  const Case cases[] = {
      {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "1-0 {White mates}", "bestmove 0000"},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "1/2-1/2 {Stalemate}", "bestmove 0000"},
  };
  for (const Case& c : cases) {
    // An infinite search on a finished game still waits for stop.
    for (const char* go : {"go wtime 1000 btime 1000\n", "go infinite\nstop\n"}) {
      engine.send(std::string("position fen ") + c.fen + "\n" + go);
      auto lines = engine.readUntil("bestmove");
      ASSERT_EQ(lines.size(), 3u) << c.fen;
      EXPECT_EQ(lines[0], c.result);
      EXPECT_EQ(lines[1], "");
      EXPECT_TRUE(startsWith(lines[2], c.bestmove)) << lines[2];
    }
  }
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

// Every answer comes from a finished search of depth 1 at least, within
// searchmoves: at Skill Level 0, under a node limit of 1, with no time left
// after Move Overhead, on a stop right after go, and in a position where a
// draw may be claimed (the game goes on until a claim) or a mate given.
TEST_F(SearchCommands, EveryAnswerComesFromASearch) {
  const std::string mateInOne = "position fen 6k1/5ppp/8/8/8/8/8/4R1K1 w - - ";
  struct Case {
    std::string setup;
    const char* go;
    const char* answer;  // empty: the search's own choice
  };
  const Case cases[] = {
      {"setoption name Skill Level value 0\nposition startpos", "go wtime 10000 btime 10000", ""},
      {"position startpos", "go nodes 1", ""},
      {"setoption name Move Overhead value 100\nposition startpos", "go wtime 100 btime 100", ""},
      {"position startpos", "go wtime 5 btime 5", ""},
      {"position startpos", "go infinite\nstop", ""},
      {"position startpos", "go wtime 100000 btime 100000\nstop", ""},
      {"position startpos", "go ponder wtime 100000 btime 100000\nstop", ""},
      {"position startpos moves g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", "go depth 3 searchmoves b2b3", "b2b3"},
      {mateInOne + "100 80", "go depth 3", "e1e8"},
      {mateInOne + "100 80", "go depth 3 searchmoves g1h1", "g1h1"},
      {mateInOne + "0 1 moves g1f1 g8h8 f1g1 h8g8 g1f1 g8h8 f1g1 h8g8", "go depth 3", "e1e8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup + ", " + c.go);
    engine.send("setoption name Skill Level value 20\nsetoption name Move Overhead value 10\n" + c.setup + "\n" + c.go +
                "\n");
    auto lines = engine.readUntil("bestmove");
    ASSERT_GE(lines.size(), 2u);
    for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(startsWith(lines[i], "info ")) << lines[i];
    auto last = std::find_if(lines.rbegin(), lines.rend(),
                             [](const std::string& l) { return l.find(" pv ") != std::string::npos; });
    ASSERT_NE(last, lines.rend()) << lines.back();
    std::string first;
    std::istringstream(last->substr(last->find(" pv ") + 4)) >> first;
    EXPECT_TRUE(startsWith(lines.back(), "bestmove " + first)) << *last << " / " << lines.back();
    if (*c.answer) {
      EXPECT_TRUE(startsWith(lines.back(), std::string("bestmove ") + c.answer)) << lines.back();
    }
  }
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

TEST_F(SearchCommands, OnlyLegalMove) {
  engine.send("position fen " + OnlyMoveFen + "\ngo wtime 1000 btime 1000\n");
  auto lines = engine.readUntil("bestmove");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(startsWith(lines[0], "info depth 4 ")) << lines[0];
  EXPECT_EQ(lines[1], "bestmove a1b2");
  // An infinite search searches it anyway and answers on stop.
  engine.send("go infinite\n");
  engine.readUntil("info depth 1 ");
  engine.send("stop\n");
  EXPECT_EQ(engine.readUntil("bestmove").back(), "bestmove a1b2");
}

TEST_F(SearchCommands, MateScoreAndMove) {
  engine.send("position fen 6k1/5ppp/8/8/8/8/8/4R1K1 w - - 0 1\ngo depth 3\n");
  auto lines = engine.readUntil("bestmove");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[2].find(" score mate 1 "), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3], "bestmove e1e8");
}

// A search cut by its node limit, in the first second as much as later,
// ends on a line whose variation starts with the move it answers: the last
// finished iteration, or the cut one's fail-high that found a better move.
// It has visited no more nodes than the limit. The limits sweep through the
// iterations so that some cut a fail-high.
TEST_F(SearchCommands, CutSearchEndsOnALineThatPlaysItsAnswer) {
  for (const char* position : {"startpos", "startpos moves e2e4 c7c5 g1f3"}) {
    for (int nodes = 2000; nodes <= 80000; nodes += 2500) {
      engine.send(std::string("ucinewgame\nposition ") + position + "\ngo nodes " + std::to_string(nodes) + "\n");
      auto lines = engine.readUntil("bestmove");
      ASSERT_TRUE(startsWith(lines.back(), "bestmove ")) << position << ", " << nodes << " nodes";
      const std::string answer = lines.back().substr(9, lines.back().find(' ', 9) - 9);
      auto last = std::find_if(lines.rbegin(), lines.rend(),
                               [](const std::string& l) { return l.find(" pv ") != std::string::npos; });
      ASSERT_NE(last, lines.rend()) << position << ", " << nodes << " nodes";
      std::string first;
      std::istringstream(last->substr(last->find(" pv ") + 4)) >> first;
      EXPECT_EQ(first, answer) << position << ", " << nodes << " nodes: " << *last;
      const size_t count = last->find(" nodes ");
      ASSERT_NE(count, std::string::npos) << *last;
      EXPECT_LE(std::stoll(last->substr(count + 7)), nodes) << position << ": " << *last;
    }
  }
}

// A new game forgets the table and the histories: the same search after it
// gives the same lines, node counts included.
TEST_F(SearchCommands, SearchAfterUcinewgameIsReproducible) {
  auto run = [&] {
    engine.send("ucinewgame\nposition startpos moves d2d4 g8f6\ngo depth 8\n");
    return comparableResults(engine.readUntil("bestmove"));
  };
  auto first = run();
  EXPECT_EQ(first.size(), 9u);
  EXPECT_EQ(run(), first);
}

TEST_F(SearchCommands, HelperThreadsSearchAndStop) {
  engine.send("setoption name Threads value 4\nposition startpos moves e2e4\ngo depth 8\n");
  auto lines = engine.readUntil("bestmove");
  EXPECT_TRUE(startsWith(lines[lines.size() - 2], "info depth 8 "));
  engine.send("go infinite\n");
  engine.readUntil("info depth 4 ");
  engine.send("stop\n");
  engine.readUntil("bestmove");
  engine.send("setoption name Threads value 1\ngo depth 4\n");
  engine.readUntil("bestmove");
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

// Skill Level 1 caps the iterations at depth 5, and its full-width depth-0
// nodes end the tree there, so even a deep "go depth" answers promptly.
TEST_F(SearchCommands, LowSkillLevelStopsAtItsIterationCap) {
  engine.send(
      "setoption name Skill Level value 1\n"
      "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6\ngo depth 30\n");
  auto lines = engine.readUntil("bestmove", 10000);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(startsWith(lines[lines.size() - 2], "info depth 5 ")) << lines[lines.size() - 2];
}

}  // namespace
