/*
 * Writes text to stdout under one mutex, held through the flush.
 */
#include "board/output.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex outputMutex;
}

void printLine(std::string_view line) {
  std::lock_guard<std::mutex> lock(outputMutex);
  // A string_view may lack a terminating null, so its length is passed.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void printRaw(std::string_view text) {
  std::lock_guard<std::mutex> lock(outputMutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}
