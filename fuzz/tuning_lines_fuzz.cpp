// Training-file lines as the tuner reads them: every position kept has a
// result of 0, 1/2 or 1 and a terminated FEN that fits its record, and the
// tuner's own next step, setting the position up and evaluating it, is safe
// on whatever FEN the line held.

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/scratch.h"
#include "fuzz_support.h"
#include "tuner/dataset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto pos = std::make_unique<Position>();
  static auto pawnTable = std::make_unique<PawnTable>();
  static EvalScratch scratch;
  std::istringstream in(inputText(data, size));
  std::vector<TuningPosition> positions;
  loadTuningPositions(in, positions, 64);
  for (const TuningPosition& p : positions) {
    fuzzCheck(p.result == 0.0 || p.result == 0.5 || p.result == 1.0, "a result other than 0, 1/2 or 1");
    fuzzCheck(std::memchr(p.fen, 0, sizeof(p.fen)) != nullptr, "an unterminated FEN");
    if (setFen(*pos, p.fen)) evaluate(scratch, *pos, *pawnTable);
  }
  return 0;
}
