#include <gtest/gtest.h>

#include "uci/startup.h"

namespace {

// The program's start-up tables, built once before any test of a test
// program runs: geometry, keys, the weights and the evaluation tables.
class EngineTablesEnvironment : public testing::Environment {
 public:
  void SetUp() override { initEngineTables(); }
};

testing::Environment* const engineTablesEnvironment = testing::AddGlobalTestEnvironment(new EngineTablesEnvironment);

}  // namespace
