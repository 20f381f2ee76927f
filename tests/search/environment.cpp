#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/zobrist.h"
#include "eval/tables.h"
#include "eval/weights.h"

namespace {

// The start-up sequence of the program, once for the whole search test
// program: geometry, keys, the weights and the evaluation tables.
class SearchEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    initAttackTables();
    initZobrist();
    computeParamOffsets();
    loadDefaultWeights();
    buildEvalTables(Weights);
  }
};

testing::Environment* const searchEnvironment = testing::AddGlobalTestEnvironment(new SearchEnvironment);

}  // namespace
