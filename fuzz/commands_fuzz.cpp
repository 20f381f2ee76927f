// Whole command lines fed to the command loop in this process, as a GUI or a
// user at a terminal might send them. Every search the input starts ends
// with the loop, so each input runs a few short searches at most; the loop
// must come back idle, whatever the lines held.
//
// The harness keeps each input quick without narrowing what the loop reads:
// the numbers of a go line are held small (depth and mate to a few plies,
// times and node counts to a few milliseconds and nodes), perft to depth 2,
// and bench, tune and the options that size memory or threads (Hash,
// Threads) are left out.

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "board/position.h"
#include "fuzz_support.h"
#include "search/searcher.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"
#include "uci/loop.h"

namespace {

constexpr int MAX_GO_DEPTH = 3;
constexpr int MAX_GO_NUMBER = 20;  // milliseconds, nodes, moves to go
constexpr int MAX_PERFT_DEPTH = 2;

// The words of a go or perft line with every number held to its cap.
std::string heldNumbers(const std::string& line, bool perft) {
  return heldWords(line, [perft](const std::string& previous) {
    return perft ? MAX_PERFT_DEPTH : (previous == "depth" || previous == "mate") ? MAX_GO_DEPTH : MAX_GO_NUMBER;
  });
}

std::string harnessed(const std::string& input) {
  std::istringstream in(input);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    // The loop reads a line after its leading blanks, so the harness does.
    line.erase(0, std::min(line.size(), line.find_first_not_of(" \t")));
    const std::string low = lowered(line);
    if (low.starts_with("bench") || low.starts_with("tune")) continue;
    if (low.starts_with("setoption") &&
        (low.find("hash") != std::string::npos || low.find("thread") != std::string::npos))
      continue;
    if (line.starts_with("go"))
      line = heldNumbers(line, false);
    else if (line.starts_with("perft"))
      line = heldNumbers(line, true);
    out += line + '\n';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool table = allocateClusters(1024);
  if (!table) fuzzFailure("no transposition table");
  auto main = std::make_unique<Searcher>();
  setStartPosition(main->position);
  tbInit("");
  std::istringstream input(harnessed(inputText(data, size)));
  runCommands(*main, input);
  return 0;
}
