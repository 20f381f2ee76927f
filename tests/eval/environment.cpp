#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/zobrist.h"
#include "eval/tables.h"
#include "eval/weights.h"

namespace {

// The start-up sequence of the program, once for the whole test program.
class EvalEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    initAttackTables();
    initZobrist();
    computeParamOffsets();
    loadDefaultWeights();
    buildEvalTables(Weights);
  }
};

testing::Environment* const evalEnvironment = testing::AddGlobalTestEnvironment(new EvalEnvironment);

}  // namespace
