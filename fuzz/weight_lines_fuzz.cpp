// Weight lines ("name value value ..."): applying any text writes only inside
// the weight vector, and the tables built from the result evaluate a set of
// positions safely. Weight lines come from the built-in defaults and the
// fitter, never from a user, so the values are held to the range the
// evaluation is built for (WEIGHT_LIMIT). The defaults come back after every
// input.

#include <memory>
#include <sstream>
#include <string>

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/scratch.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "fuzz_support.h"

namespace {

constexpr const char* Positions[] = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "2kr3r/ppp2ppp/2n5/8/3q4/2N5/PPP2PPP/R2QR1K1 b - - 0 1",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto pos = std::make_unique<Position>();
  static auto pawnTable = std::make_unique<PawnTable>();
  static EvalScratch scratch;
  const size_t weightCount = Weights.size();
  std::istringstream in(inputText(data, size));
  for (std::string line; std::getline(in, line);)
    applyWeightLine(heldWords(line, [](const std::string&) { return WEIGHT_LIMIT; }));
  fuzzCheck(Weights.size() == weightCount, "a weight line resized the weights");
  buildEvalTables(Weights);
  for (const char* fen : Positions) {
    if (!setFen(*pos, fen)) fuzzFailure("a listed position was refused");
    evaluate(scratch, *pos, *pawnTable);
  }
  loadDefaultWeights();
  buildEvalTables(Weights);
  return 0;
}
