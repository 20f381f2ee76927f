/*
 * Start-up hook that libFuzzer runs once, before the first input.
 */
#include "fuzz_support.h"

#include "uci/startup.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  initEngineTables();
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}
