#include <cstdlib>
#include <cstring>
#include <string>

#include "board/cpu.h"
#include "board/platform.h"

// The program of all x86-64 builds. Each build's engine is linked in whole,
// with all its functions and tables its own, and only its program entry
// visible, renamed for the build; this file, compiled for the x86-64 base,
// asks the CPU which build runs fastest and starts that one's entry with the
// command line.
//
// A build is picked by hand with its name as the first command-line word
// (tavrik 64-popcnt bench) or in the environment variable TAVRIK_BUILD; the
// word wins. A build the CPU cannot run prints the line a program of that
// build prints and exits with status 1.

extern "C" {
int tavrik_main_64_bmi2(int argc, char** argv);
int tavrik_main_64_popcnt(int argc, char** argv);
int tavrik_main_64(int argc, char** argv);
}

namespace {

using EngineMain = int (*)(int, char**);

// The entries in the order of X86_BUILDS.
constexpr EngineMain ENGINE_MAINS[] = {tavrik_main_64_bmi2, tavrik_main_64_popcnt, tavrik_main_64};
static_assert(sizeof(ENGINE_MAINS) / sizeof(ENGINE_MAINS[0]) == X86_BUILD_COUNT);

constexpr const char* BUILD_VARIABLE = "TAVRIK_BUILD";

// "64-bmi2, 64-popcnt or 64".
std::string buildNames() {
  std::string names;
  for (int i = 0; i < X86_BUILD_COUNT; ++i) {
    if (i > 0) names += i == X86_BUILD_COUNT - 1 ? " or " : ", ";
    names += X86_BUILDS[i].name;
  }
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  const CpuidWords cpu = readCpuid();
  int build = fastestBuild(cpu);
  const char* picked = std::getenv(BUILD_VARIABLE);
  if (argc >= 2 && buildNamed(argv[1]) >= 0) {
    // The build's entry sees the command line without the word.
    build = buildNamed(argv[1]);
    argv[1] = argv[0];
    --argc;
    ++argv;
  } else if (picked && *picked) {
    build = buildNamed(picked);
    if (build < 0) {
      printLine(std::string(BUILD_VARIABLE) + " is " + picked + ", which names no build; use " + buildNames());
      return 1;
    }
  }

  char line[CPU_MESSAGE_SIZE];
  if (wrongCpuMessage(X86_BUILDS[build].needs, cpuInstructions(cpu), PROGRAM_SUFFIX, line)) {
    printLine(line);
    return 1;
  }
  // The banner and the uci reply name the build; the command-line benchmark
  // prints neither, so the build is named before it.
  if (argc == 2 && !std::strcmp(argv[1], "bench")) printLine(std::string("Build : ") + X86_BUILDS[build].name);
  return ENGINE_MAINS[build](argc, argv);
}
