/*
 * Checks, by tables of cases, how an x86 build is matched to the processor: the warning for a CPU
 * that lacks needed features, the choice of the fastest build from CPUID words, and the lookup of
 * a build by name. The last two yield an index into X86_BUILDS, so their results are compared
 * through the name found there. The cases use fixed inputs, so the results do not depend on the
 * machine running them.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "board/cpu.h"

namespace {

TEST(CpuCheck, WrongCpuMessageNamesWhatIsMissingAndWhatRuns) {
  constexpr unsigned ALL = CPU_POPCNT | CPU_BMI1 | CPU_BMI2;
  struct Case {
    unsigned needs;
    // Suggestions depend on this mask too: with POPCNT alone both lesser builds are offered, with
    // BMI1 and BMI2 but no POPCNT only tavrik-64.
    unsigned present;
    const char* suffix;
    // Empty when nothing needed is missing.
    const char* line;
  };
  const Case cases[] = {
      {ALL, CPU_POPCNT, "", "This build needs BMI1 and BMI2, which this CPU lacks; use tavrik-64-popcnt or tavrik-64"},
      {ALL, 0, "", "This build needs POPCNT, BMI1 and BMI2, which this CPU lacks; use tavrik-64"},
      {ALL, CPU_POPCNT | CPU_BMI1, ".exe",
       "This build needs BMI2, which this CPU lacks; use tavrik-64-popcnt.exe or tavrik-64.exe"},
      {CPU_POPCNT, CPU_BMI1 | CPU_BMI2, "", "This build needs POPCNT, which this CPU lacks; use tavrik-64"},
      {ALL, ALL, "", ""},
      {CPU_POPCNT, CPU_POPCNT, "", ""},
      {0, 0, "", ""},
  };
  for (const Case& c : cases) {
    // Left uninitialized, so wrongCpuMessage must write a terminated string even when it has
    // nothing to report.
    char line[CPU_MESSAGE_SIZE];
    const bool wrong = wrongCpuMessage(c.needs, c.present, c.suffix, line);
    EXPECT_EQ(std::string(line), c.line) << "needs " << c.needs << " present " << c.present;
    EXPECT_EQ(wrong, c.line[0] != '\0') << "needs " << c.needs << " present " << c.present;
  }
}

// CPUID words of real processors: the choice reads the vendor, the family of
// the signature (leaf 1 EAX) and the bits of POPCNT (leaf 1 ECX bit 23), BMI1
// and BMI2 (leaf 7 EBX bits 3 and 8).
TEST(CpuCheck, FastestBuildTakesPextOnlyWhereItIsFast) {
  constexpr unsigned POPCNT = 1u << 23;
  // Both bits are required for 64-bmi2; the row with bit 8 alone expects 64-popcnt.
  constexpr unsigned BMI = (1u << 3) | (1u << 8);
  struct Case {
    const char* cpu;
    const char* vendor;
    // The family is bits 8-11, plus bits 20-27 when those four are all set: 0x00a20f10 gives 0xf +
    // 0xa = 0x19, while 0x00870f10 gives 0xf + 0x8 = 0x17.
    unsigned signature;
    unsigned features;
    unsigned extendedFeatures;
    const char* build;
  };
  const Case cases[] = {
      {"Core 2 Duo T7700", "GenuineIntel", 0x000006fb, 0, 0, "64"},
      {"Core i7-920 (Nehalem)", "GenuineIntel", 0x000106a5, POPCNT, 0, "64-popcnt"},
      {"Core i7-4770 (Haswell)", "GenuineIntel", 0x000306c3, POPCNT, BMI, "64-bmi2"},
      {"BMI2 announced without BMI1", "GenuineIntel", 0x000306c3, POPCNT, 1u << 8, "64-popcnt"},
      {"Ryzen 7 1700 (Zen 1)", "AuthenticAMD", 0x00800f11, POPCNT, BMI, "64-popcnt"},
      {"Ryzen 7 3700X (Zen 2)", "AuthenticAMD", 0x00870f10, POPCNT, BMI, "64-popcnt"},
      {"Dhyana (Hygon, of Zen 1)", "HygonGenuine", 0x00900f01, POPCNT, BMI, "64-popcnt"},
      {"A12-9800 (Excavator)", "AuthenticAMD", 0x00660f51, POPCNT, BMI, "64-popcnt"},
      {"Athlon 5350 (Jaguar, no BMI2)", "AuthenticAMD", 0x00700f01, POPCNT, 1u << 3, "64-popcnt"},
      {"Ryzen 7 5800X (Zen 3)", "AuthenticAMD", 0x00a20f10, POPCNT, BMI, "64-bmi2"},
      {"Ryzen 9 7950X (Zen 4)", "AuthenticAMD", 0x00a60f12, POPCNT, BMI, "64-bmi2"},
      {"no CPUID words (off x86)", "", 0, 0, 0, "64"},
  };
  for (const Case& c : cases) {
    CpuidWords words{};
    // copy adds no terminator; the zeroed words and the byte held back supply it.
    std::string(c.vendor).copy(words.vendor, sizeof(words.vendor) - 1);
    words.signature = c.signature;
    words.features = c.features;
    words.extendedFeatures = c.extendedFeatures;
    EXPECT_STREQ(X86_BUILDS[fastestBuild(words)].name, c.build) << c.cpu;
  }
}

TEST(CpuCheck, BuildNamedTakesOnlyWholeNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"64", "64"},         {"64-popcnt", "64-popcnt"}, {"64-bmi2", "64-bmi2"}, {"bmi2", nullptr},
      {"64-BMI2", nullptr}, {"64 ", nullptr},           {"", nullptr},          {"tavrik-64", nullptr},
  };
  for (const auto& [name, build] : cases) {
    const int index = buildNamed(name);
    // A null build means the name must be refused with -1. For the others the index is tested
    // before use, so a failed lookup compares as "none" instead of reading before the array.
    if (build)
      EXPECT_STREQ(index >= 0 ? X86_BUILDS[index].name : "none", build) << name;
    else
      EXPECT_EQ(index, -1) << "'" << name << "'";
  }
}

}  // namespace
