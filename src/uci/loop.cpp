#include "uci/loop.h"

#include <iostream>
#include <string>
#include <string_view>

#include "board/bitops.h"
#include "board/platform.h"
#include "board/tokens.h"
#include "search/control.h"
#include "search/searcher.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"
#include "tuner/tuner.h"
#include "uci/bench.h"
#include "uci/eval_command.h"
#include "uci/options.h"
#include "uci/perft.h"
#include "uci/position_command.h"
#include "uci/search_commands.h"
#include "uci/version.h"

namespace {

// Runs a command that reads or changes what a search works on (the main
// Position, the evaluation tables) only once the search thread is idle.
template <typename Action>
void idleThen(Searcher& main, Action action) {
  auto idle = waitUntilIdle(main);
  action();
}

// The tuning runs on the search thread like perft, so the loop still reads
// stop and quit, which end it within one error pass.
void tuneCommand(Searcher& main) {
  startJob(main, waitUntilIdle(main), [&main] { runTune({}, [&main] { return searchEnding(main); }); });
}

struct Command {
  std::string_view word;
  void (*run)(Searcher& main, const std::string& line);  // null for "quit"
};

// Tested in this order; a line runs the first command whose word begins it,
// so "ucinewgame" must come before "uci".
constexpr Command Commands[] = {
    {"go", [](Searcher& main, const std::string& line) { goCommand(main, splitTokens(line)); }},
    {"position", [](Searcher& main, const std::string& line) { positionCommand(main, splitTokens(line)); }},
    {"setoption", [](Searcher& main, const std::string& line) { setoptionCommand(main, line); }},
    {"isready", [](Searcher& main, const std::string&) { isreadyCommand(main); }},
    {"stop", [](Searcher& main, const std::string&) { stopCommand(main); }},
    {"ponderhit", [](Searcher& main, const std::string&) { ponderhit(main); }},
    {"quit", nullptr},                                   // ends the loop
    {"debug", [](Searcher&, const std::string&) {}},     // accepted; there is no debug output
    {"register", [](Searcher&, const std::string&) {}},  // accepted; nothing needs registering
    {"ucinewgame", [](Searcher& main, const std::string&) { newGameCommand(main); }},
    {"uci", [](Searcher&, const std::string&) { uciCommand(); }},
    {"tune", [](Searcher& main, const std::string&) { tuneCommand(main); }},
    {"eval", [](Searcher& main, const std::string&) { idleThen(main, [&] { evalCommand(main); }); }},
    {"bench", [](Searcher& main, const std::string&) { runBenchmark(main); }},
    {"perft", [](Searcher& main, const std::string& line) { perftCommand(main, splitTokens(line)); }},
};

}  // namespace

int runCommands(Searcher& main, std::istream& input) {
  std::string line;
  // The line is used without its line end (LF or CR LF) and its leading
  // blanks. A line that no command word begins is ignored, as the protocol
  // asks; only the end of input and "quit" end the loop.
  while (readLine(input, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    line.erase(0, start);
    const Command* command = nullptr;
    for (const Command& c : Commands) {
      if (line.starts_with(c.word)) {
        command = &c;
        break;
      }
    }
    if (!command) {
      printLine("info string Unknown command " + line.substr(0, line.find_first_of(" \t")));
      continue;
    }
    if (!command->run) break;
    command->run(main, line);
  }
  quitSearch(main);
  return 0;
}

int uciLoop(Searcher& main) {
  // The banner comes first, so it is seen even when the table cannot be had.
  printLine(std::string("Tavrik ") + ENGINE_VERSION + BUILD_SUFFIX + " by Velmorin");
  if (!allocateClusters(TT_STARTUP_CLUSTERS)) {
    printLine("Fatal error: unable to allocate memory for transposition table");
    return 1;
  }
  const int status = runCommands(main, std::cin);
  // Unloading the tables removes the links the engine made to them.
  tbInit("");
  endProcess(status);
}
