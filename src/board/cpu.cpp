#include "board/cpu.h"

#include <cstdio>
#include <cstdlib>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "board/platform.h"

// This file is compiled for the x86-64 base and without link-time
// optimisation, and it calls no inline function that other files share: the
// linker keeps one copy of such a function, which could be one compiled with
// the build's instructions. Only the C library is called.

namespace {

struct Named {
  CpuInstruction instruction;
  const char* name;
};
constexpr Named INSTRUCTION_NAMES[] = {{CPU_POPCNT, "POPCNT"}, {CPU_BMI1, "BMI1"}, {CPU_BMI2, "BMI2"}};

// Appends text to the line of length at, within CPU_MESSAGE_SIZE.
void append(char* line, int& at, const char* text) {
  while (*text && at < CPU_MESSAGE_SIZE - 1) line[at++] = *text++;
  line[at] = '\0';
}

// Appends the items of a list: "A", "A and B", "A, B and C".
void appendListItem(char* line, int& at, const char* item, int index, int count) {
  if (index > 0) append(line, at, index == count - 1 ? " and " : ", ");
  append(line, at, item);
}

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

bool wrongCpuMessage(unsigned needs, unsigned present, const char* programSuffix, char* line) {
  int at = 0;
  line[0] = '\0';
  const unsigned missing = needs & ~present;
  if (!missing) return false;

  int count = 0;
  for (const Named& n : INSTRUCTION_NAMES) count += (missing & n.instruction) != 0;
  append(line, at, "This build needs ");
  int index = 0;
  for (const Named& n : INSTRUCTION_NAMES)
    if (missing & n.instruction) appendListItem(line, at, n.name, index++, count);
  append(line, at, ", which this CPU lacks; use ");

  // The builds that run here, fastest first.
  index = 0;
  for (const X86Build& b : X86_BUILDS) {
    if (b.needs & ~present) continue;
    if (index > 0) append(line, at, " or ");
    append(line, at, b.program);
    append(line, at, programSuffix);
    ++index;
  }
  return true;
}

unsigned cpuInstructions() {
  unsigned present = 0;
#if defined(__x86_64__)
  unsigned a, b, c, d;
  if (__get_cpuid(1, &a, &b, &c, &d) && (c & bit_POPCNT)) present |= CPU_POPCNT;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) {
    if (b & bit_BMI) present |= CPU_BMI1;
    if (b & bit_BMI2) present |= CPU_BMI2;
  }
#endif
  return present;
}
