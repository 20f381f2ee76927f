#pragma once

#include "board/bitops.h"

// The start-up check of the processor. A build whose code holds POPCNT or BMI
// instructions would die with an illegal instruction on a CPU without them;
// instead, before any other code of the program runs (static initialisers
// included), it prints one line naming what is missing and the programs that
// run there, and exits with status 1. That check and everything it calls are
// compiled for the x86-64 base alone.

// The x86-64 builds, fastest first, with the instructions each one's code
// may hold.
struct X86Build {
  const char* program;
  unsigned needs;
};
inline constexpr X86Build X86_BUILDS[] = {
    {"tavrik-64-bmi2", CPU_POPCNT | CPU_BMI1 | CPU_BMI2},
    {"tavrik-64-popcnt", CPU_POPCNT},
    {"tavrik-64", 0},
};

// Room for the longest line wrongCpuMessage writes, its end included.
inline constexpr int CPU_MESSAGE_SIZE = 160;

// The line that a build needing `needs` prints on a CPU with the
// instructions `present`, into line: "This build needs BMI1 and BMI2, which
// this CPU lacks; use tavrik-64-popcnt or tavrik-64", the programs written
// with programSuffix (".exe" on Windows). Returns false, with an empty line,
// when nothing is missing.
bool wrongCpuMessage(unsigned needs, unsigned present, const char* programSuffix, char* line);

// The instructions of the set above that this CPU has; 0 off x86.
unsigned cpuInstructions();
