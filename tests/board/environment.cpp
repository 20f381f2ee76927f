#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/zobrist.h"
#include "eval/tables.h"
#include "eval/weights.h"

namespace {

// The start-up sequence of the program, once for the whole test program:
// geometry, keys, then the weights and the tables the Position reads.
class BoardEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    initAttackTables();
    initZobrist();
    computeParamOffsets();
    loadDefaultWeights();
    buildEvalTables(Weights);
  }
};

testing::Environment* const boardEnvironment = testing::AddGlobalTestEnvironment(new BoardEnvironment);

}  // namespace
