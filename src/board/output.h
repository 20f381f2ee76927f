#pragma once

#include <string_view>

// Writes one line to standard output followed by a line feed and flushes at
// once, so a GUI reading the pipe sees it immediately. Lines from the search
// thread and the command thread never interleave.
void printLine(std::string_view line);
// Writes text without a line feed and flushes (the tuner's progress line).
void printRaw(std::string_view text);
