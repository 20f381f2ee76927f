/*
 * Guards the table building with a once_flag, so concurrent first callers wait until the build is
 * complete.
 */
#include "uci/startup.h"

#include <mutex>

#include "board/attacks.h"
#include "board/zobrist.h"
#include "eval/tables.h"
#include "eval/weights.h"

void initEngineTables() {
  static std::once_flag built;
  std::call_once(built, [] {
    initAttackTables();
    initZobrist();
    loadDefaultWeights();
    buildEvalTables(Weights);
  });
}
