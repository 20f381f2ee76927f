#pragma once

// The processor: which instructions beyond the x86-64 base it has, which of
// the x86-64 builds runs fastest on it, and the line a build prints on a CPU
// that lacks its instructions. This file knows no build variant of its own
// and is compiled for the x86-64 base alone: its code runs before any build's
// code, in every program (board/build_check.cpp and the program of all
// builds, dispatch.cpp).

// Instructions beyond the x86-64 base that a build's code may hold, as bits
// of one set.
enum CpuInstruction : unsigned {
  CPU_POPCNT = 1,
  CPU_BMI1 = 2,
  CPU_BMI2 = 4,
};

// The x86-64 builds, fastest first, with the instructions each one's code
// may hold. The name is the program's without "tavrik-" (tavrik-64-bmi2) and
// the word that picks the build in the program of all builds.
struct X86Build {
  const char* name;
  unsigned needs;
};
inline constexpr X86Build X86_BUILDS[] = {
    {"64-bmi2", CPU_POPCNT | CPU_BMI1 | CPU_BMI2},
    {"64-popcnt", CPU_POPCNT},
    {"64", 0},
};
inline constexpr int X86_BUILD_COUNT = int(sizeof(X86_BUILDS) / sizeof(X86_BUILDS[0]));

// The words of the CPUID instruction that the choice of a build reads; all
// zero off x86 and for a leaf the CPU does not have.
struct CpuidWords {
  char vendor[13];            // leaf 0, EBX EDX ECX: "GenuineIntel", "AuthenticAMD"
  unsigned signature;         // leaf 1, EAX: stepping, model and family
  unsigned features;          // leaf 1, ECX
  unsigned extendedFeatures;  // leaf 7 subleaf 0, EBX
};

// This CPU's words.
CpuidWords readCpuid();

// The instructions of the set above that the words announce.
unsigned cpuInstructions(const CpuidWords& cpu);
// This CPU's instructions; 0 off x86.
unsigned cpuInstructions();

// Whether the CPU runs PEXT in microcode, tens of times slower than the
// multiply-and-shift slider index: AMD's (and Hygon's) processors before
// Zen 3, which announce BMI2 all the same.
bool slowPext(const CpuidWords& cpu);

// The index in X86_BUILDS of the fastest build that runs on the CPU: BMI2
// where PEXT is fast, else POPCNT where the CPU has it, else the portable
// build.
int fastestBuild(const CpuidWords& cpu);

// The index in X86_BUILDS of the build called name ("64-popcnt"), or -1.
int buildNamed(const char* name);

// Room for the longest line wrongCpuMessage writes, its end included.
inline constexpr int CPU_MESSAGE_SIZE = 160;

// The line that a build needing `needs` prints on a CPU with the
// instructions `present`, into line: "This build needs BMI1 and BMI2, which
// this CPU lacks; use tavrik-64-popcnt or tavrik-64", the programs written
// with programSuffix (".exe" on Windows). Returns false, with an empty line,
// when nothing is missing.
bool wrongCpuMessage(unsigned needs, unsigned present, const char* programSuffix, char* line);
