#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every maximal run of characters that are not the delimiter, in order; the
// command loop, the FEN reader and the weights reader split at ' ' only.
std::vector<std::string> splitTokens(std::string_view text, char delimiter = ' ');

// Reads a number the way atoi does (leading blanks, optional sign, digits up
// to the first other character; no digits gives 0), clamped to int32 instead
// of overflowing.
int32_t parseInt(std::string_view text);
