#include "board/cpu.h"

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

// This file is compiled for the x86-64 base and without link-time
// optimisation, and it calls no inline function that a build's files share:
// the linker keeps one copy of such a function, which could be one compiled
// with the build's instructions. Only the C library is called.

namespace {

struct Named {
  CpuInstruction instruction;
  const char* name;
};
constexpr Named INSTRUCTION_NAMES[] = {{CPU_POPCNT, "POPCNT"}, {CPU_BMI1, "BMI1"}, {CPU_BMI2, "BMI2"}};

// The announcing bits: CPUID leaf 1 ECX bit 23, leaf 7 EBX bits 3 and 8.
constexpr unsigned POPCNT_BIT = 1u << 23;
constexpr unsigned BMI1_BIT = 1u << 3;
constexpr unsigned BMI2_BIT = 1u << 8;

// The first family whose PEXT is a fast instruction on AMD's processors
// (Zen 3); Hygon's derive from Zen 1.
constexpr unsigned AMD_FAST_PEXT_FAMILY = 0x19;

// The family of a leaf 1 signature: the base family, plus the extended
// family when the base family is 15.
unsigned family(unsigned signature) {
  const unsigned base = (signature >> 8) & 0xf;
  return base == 0xf ? base + ((signature >> 20) & 0xff) : base;
}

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

}  // namespace

CpuidWords readCpuid() {
  CpuidWords cpu{};
#if defined(__x86_64__)
  unsigned a, b, c, d;
  if (__get_cpuid(0, &a, &b, &c, &d)) {
    std::memcpy(cpu.vendor, &b, 4);
    std::memcpy(cpu.vendor + 4, &d, 4);
    std::memcpy(cpu.vendor + 8, &c, 4);
  }
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    cpu.signature = a;
    cpu.features = c;
  }
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) cpu.extendedFeatures = b;
#endif
  return cpu;
}

unsigned cpuInstructions(const CpuidWords& cpu) {
  unsigned present = 0;
  if (cpu.features & POPCNT_BIT) present |= CPU_POPCNT;
  if (cpu.extendedFeatures & BMI1_BIT) present |= CPU_BMI1;
  if (cpu.extendedFeatures & BMI2_BIT) present |= CPU_BMI2;
  return present;
}

unsigned cpuInstructions() { return cpuInstructions(readCpuid()); }

bool slowPext(const CpuidWords& cpu) {
  const bool amd = !std::strcmp(cpu.vendor, "AuthenticAMD") || !std::strcmp(cpu.vendor, "HygonGenuine");
  return amd && family(cpu.signature) < AMD_FAST_PEXT_FAMILY;
}

int fastestBuild(const CpuidWords& cpu) {
  const unsigned present = cpuInstructions(cpu);
  for (int i = 0; i < X86_BUILD_COUNT; ++i) {
    const X86Build& b = X86_BUILDS[i];
    if (b.needs & ~present) continue;
    if ((b.needs & CPU_BMI2) && slowPext(cpu)) continue;
    return i;
  }
  return X86_BUILD_COUNT - 1;
}

int buildNamed(const char* name) {
  for (int i = 0; i < X86_BUILD_COUNT; ++i)
    if (!std::strcmp(name, X86_BUILDS[i].name)) return i;
  return -1;
}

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
    append(line, at, "tavrik-");
    append(line, at, b.name);
    append(line, at, programSuffix);
    ++index;
  }
  return true;
}
