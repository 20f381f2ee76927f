#include <cstdio>
#include <cstdlib>

#include "board/bitops.h"
#include "board/cpu.h"
#include "board/platform.h"

// The start-up check of a program that holds one build. Code with POPCNT or
// BMI instructions would die with an illegal instruction on a CPU without
// them; instead, before any other code of the program runs (static
// initialisers included), the program prints one line naming what is missing
// and the programs that run there, and exits with status 1. This file is
// compiled for the x86-64 base and without link-time optimisation; of the
// build it reads only the instructions the build needs.

namespace {

// Runs before the static initialisers of the default priority, which are all
// the program's own.
__attribute__((constructor(101))) void checkCpu() {
  char line[CPU_MESSAGE_SIZE];
  if (!wrongCpuMessage(BUILD_NEEDS, cpuInstructions(), PROGRAM_SUFFIX, line)) return;
  std::fputs(line, stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace
