#include "uci/loop.h"

#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// How a command meets a running search or count: at once (it acts on
// them, or needs nothing of them), or after a running perft has printed its
// count and, for the commands that need the search thread idle, after the
// setoption lines held back during a search that ends only on a command.
enum class Turn { AT_ONCE, AFTER_COUNT, WHEN_IDLE };

struct Command {
  std::string_view word;
  void (*run)(Searcher& main, const std::string& line);  // null for "quit"
  Turn turn;
};

// Tested in this order; a line runs the first command whose word begins it,
// so "ucinewgame" must come before "uci".
constexpr Command Commands[] = {
    {"go", [](Searcher& main, const std::string& line) { goCommand(main, splitTokens(line)); }, Turn::WHEN_IDLE},
    {"position", [](Searcher& main, const std::string& line) { positionCommand(main, splitTokens(line)); },
     Turn::WHEN_IDLE},
    {"setoption", [](Searcher& main, const std::string& line) { setoptionCommand(main, line); }, Turn::WHEN_IDLE},
    {"isready", [](Searcher& main, const std::string&) { isreadyCommand(main); }, Turn::AT_ONCE},
    {"stop", [](Searcher& main, const std::string&) { stopCommand(main); }, Turn::AT_ONCE},
    {"ponderhit", [](Searcher& main, const std::string&) { ponderhit(main); }, Turn::AT_ONCE},
    {"quit", nullptr, Turn::AT_ONCE},                                   // ends the loop
    {"debug", [](Searcher&, const std::string&) {}, Turn::AT_ONCE},     // accepted; there is no debug output
    {"register", [](Searcher&, const std::string&) {}, Turn::AT_ONCE},  // accepted; nothing needs registering
    {"ucinewgame", [](Searcher& main, const std::string&) { newGameCommand(main); }, Turn::WHEN_IDLE},
    {"uci", [](Searcher&, const std::string&) { uciCommand(); }, Turn::AFTER_COUNT},
    {"tune", [](Searcher& main, const std::string&) { tuneCommand(main); }, Turn::WHEN_IDLE},
    {"eval", [](Searcher& main, const std::string&) { idleThen(main, [&] { evalCommand(main); }); }, Turn::WHEN_IDLE},
    {"bench", [](Searcher& main, const std::string&) { runBenchmark(main); }, Turn::WHEN_IDLE},
    {"perft", [](Searcher& main, const std::string& line) { perftCommand(main, splitTokens(line)); }, Turn::WHEN_IDLE},
};

// What the loop keeps between commands: whether the job on the search
// thread is a perft, and the setoption lines held back until the search
// that ends only on a command has ended.
struct LoopState {
  bool counting = false;
  std::vector<std::string> heldOptions;
};

// The held setoption lines, in the order they came, once the search has
// ended: a go waits for a timed search as it would itself; any other
// command stops the search first, as it would itself.
void applyHeldOptions(Searcher& main, LoopState& state, std::string_view word) {
  if (state.heldOptions.empty()) return;
  if (word == "go") {
    if (endsOnlyOnCommand(main)) return;  // the go is refused; the search goes on
    waitForSearchEnd(main);
  } else {
    waitUntilIdle(main);
  }
  std::vector<std::string> held = std::move(state.heldOptions);
  state.heldOptions.clear();
  for (const std::string& line : held) setoptionCommand(main, line);
}

// Runs one command line in its turn. A perft ends only on stop or quit, so a
// script's batch of commands gets every count. A setoption during a search
// that ends only on stop or ponderhit is held back, since applying it would
// end that search with an answer the GUI has not asked for; stop and
// ponderhit are still read.
void runInTurn(Searcher& main, LoopState& state, const Command& command, const std::string& line) {
  if (command.turn != Turn::AT_ONCE && state.counting && jobRunning(main)) waitForSearchEnd(main);
  if (command.turn == Turn::WHEN_IDLE) {
    if (command.word == "setoption" && endsOnlyOnCommand(main)) {
      state.heldOptions.push_back(line);
      return;
    }
    applyHeldOptions(main, state, command.word);
  }
  command.run(main, line);
  if (command.word == "stop") applyHeldOptions(main, state, command.word);
  if (command.word == "perft" || command.word == "tune" || command.word == "go")
    state.counting = command.word == "perft" && jobRunning(main);
}

}  // namespace

int runCommands(Searcher& main, std::istream& input) {
  LoopState state;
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
    if (!command->run) {
      quitSearch(main);
      return 0;
    }
    runInTurn(main, state, *command, line);
  }
  // The end of input is no stop: a count still running is printed first.
  if (state.counting && jobRunning(main)) waitForSearchEnd(main);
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
