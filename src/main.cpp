#include <memory>
#include <string>

#include "board/attacks.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "search/searcher.h"
#include "uci/bench.h"
#include "uci/loop.h"

int main(int argc, char** argv) {
  initAttackTables();
  initZobrist();
  computeParamOffsets();
  loadDefaultWeights();
  buildEvalTables(Weights);

  auto main = std::make_unique<Searcher>();
  setStartPosition(main->position);
  main->tbProbeDepth = 1;

  int status = (argc == 2 && std::string(argv[1]) == "bench") ? int(runBenchmark(*main)) : uciLoop(*main);
  main.reset();
  return status;
}
