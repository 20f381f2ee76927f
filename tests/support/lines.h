#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Helpers for the lines an engine prints.

inline bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// How many of the lines begin with the prefix.
inline int countStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return startsWith(l, prefix); }));
}

// The number after " name " in an info line; -1 when the line has none.
inline int64_t field(const std::string& line, const std::string& name) {
  size_t at = line.find(" " + name + " ");
  if (at == std::string::npos) return -1;
  return std::strtoll(line.c_str() + at + name.size() + 2, nullptr, 10);
}
