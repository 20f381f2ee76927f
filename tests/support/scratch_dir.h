#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "uci/bench.h"

// A fresh directory under /tmp for the files of one test, removed with
// everything in it when the test ends.
struct ScratchDir {
  std::string path;

  ScratchDir() {
    char pattern[] = "/tmp/tavrik-test-XXXXXX";
    if (mkdtemp(pattern))
      path = pattern;
    else
      ADD_FAILURE() << "cannot make a directory under /tmp";
  }
  ~ScratchDir() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
};

// The benchmark positions as tuning lines, labelled won, drawn and lost in
// turn: varied enough that fitting weights to them goes on for a long time.
inline std::string labelledBenchPositions() {
  const char* results[] = {"1", "=", "0"};
  std::string text;
  for (int i = 0; *BenchPositions[i]; ++i) text += std::string(results[i % 3]) + " " + BenchPositions[i] + "\n";
  return text;
}
