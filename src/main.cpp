/*
 * Sets up one Searcher, lends it to the benchmark or the UCI loop, and exits with the status that
 * returns.
 */
#include <memory>
#include <string>

#include "board/position.h"
#include "search/searcher.h"
#include "uci/bench.h"
#include "uci/loop.h"
#include "uci/startup.h"

int main(int argc, char** argv) {
  initEngineTables();

  auto main = std::make_unique<Searcher>();
  setStartPosition(main->position);
  main->tbProbeDepth = DEFAULT_TB_PROBE_DEPTH;

  // Further arguments after "bench" lead to the UCI loop instead.
  int status = (argc == 2 && std::string(argv[1]) == "bench") ? int(runBenchmark(*main)) : uciLoop(*main);
  main.reset();
  return status;
}
