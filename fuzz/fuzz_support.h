#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "board/tokens.h"

// Shared by the fuzz targets. Before the first input (fuzz_support.cpp) the
// engine's tables are built and its answers ("Invalid fen ...", info
// strings) sent to /dev/null, so that only the fuzzer's own report reaches
// the terminal. A failed check ends the run as a crash, which makes the
// fuzzer keep the input.

[[noreturn]] inline void fuzzFailure(std::string_view what) {
  std::fprintf(stderr, "check failed: %.*s\n", int(what.size()), what.data());
  std::abort();
}

inline void fuzzCheck(bool holds, std::string_view what) {
  if (!holds) fuzzFailure(what);
}

inline std::string inputText(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

inline std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

// The line with every word that starts as a number ("-5", "100", "100ms",
// "\f7": the engine reads the leading digits after any blanks) replaced by that number held to
// -cap..cap, where capFor gives the cap from the word before, lowered.
template <typename CapFor>
std::string heldWords(const std::string& line, CapFor capFor) {
  std::string out, previous;
  size_t at = 0;
  while (at < line.size()) {
    const size_t start = line.find_first_not_of(' ', at);
    if (start == std::string::npos) {
      out += line.substr(at);
      break;
    }
    out += line.substr(at, start - at);
    size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    std::string word = line.substr(start, end - start);
    size_t digit = std::min(word.find_first_not_of("\t\n\v\f\r"), word.size());
    if (digit < word.size() && (word[digit] == '+' || word[digit] == '-')) ++digit;
    if (digit < word.size() && std::isdigit(static_cast<unsigned char>(word[digit]))) {
      const int cap = capFor(previous);
      word = std::to_string(std::clamp(parseInt(word), -cap, cap));
    }
    out += word;
    previous = lowered(word);
    at = end;
  }
  return out;
}
