#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/zobrist.h"
#include "eval/tables.h"
#include "eval/weights.h"

// The tuner reads and writes files in the current directory, so every test
// runs in a fresh temporary directory that is removed afterwards, and starts
// and ends with the engine's default weights installed.
class TunerDirTest : public testing::Test {
 protected:
  void SetUp() override {
    loadDefaultWeights();
    buildEvalTables(Weights);

    previousDir = std::filesystem::current_path();
    char pattern[] = "/tmp/tavrik-tuner-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    workDir = pattern;
    std::filesystem::current_path(workDir);
  }

  void TearDown() override {
    std::filesystem::current_path(previousDir);
    std::filesystem::remove_all(workDir);
    loadDefaultWeights();
    buildEvalTables(Weights);
  }

  static void writeFile(const std::string& name, const std::string& text) { std::ofstream(name) << text; }

  static std::string readFile(const std::string& name) {
    std::ifstream in(name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  static bool fileExists(const std::string& name) { return std::filesystem::exists(name); }

  // Runs body with file descriptor 1 redirected to a temporary file and
  // returns what it wrote; the engine flushes every line it prints.
  template <typename Body>
  static std::string captureStdout(Body&& body) {
    std::fflush(stdout);
    FILE* sink = std::tmpfile();
    int saved = dup(1);
    dup2(fileno(sink), 1);
    body();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);

    std::string text;
    std::rewind(sink);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, sink)) > 0;) text.append(buffer, n);
    std::fclose(sink);
    return text;
  }

  static void installZeroWeights() {
    resizeWeights(0);
    resizeWeights(WEIGHT_COUNT);
    buildEvalTables(Weights);
  }

  std::filesystem::path previousDir;
  std::filesystem::path workDir;
};
