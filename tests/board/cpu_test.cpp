/*
 * Runs wrongCpuMessage over masks of needed and present CPU features and compares the text left in
 * the caller's buffer and the returned flag.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/cpu.h"

namespace {

TEST(CpuCheck, WrongCpuMessageNamesWhatIsMissingAndWhatRuns) {
  constexpr unsigned ALL = CPU_POPCNT | CPU_BMI1 | CPU_BMI2;
  struct Case {
    unsigned needs;
    unsigned present;
    const char* suffix;
    const char* line;
  };
  // Only needed features that are absent are named: needing all three with POPCNT and BMI1 present
  // names BMI2 alone. The popcnt build is suggested only where POPCNT is present.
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
    char line[CPU_MESSAGE_SIZE];
    const bool wrong = wrongCpuMessage(c.needs, c.present, c.suffix, line);
    // With nothing missing, the buffer must still hold an empty string.
    EXPECT_EQ(std::string(line), c.line) << "needs " << c.needs << " present " << c.present;
    EXPECT_EQ(wrong, c.line[0] != '\0') << "needs " << c.needs << " present " << c.present;
  }
}

}  // namespace
