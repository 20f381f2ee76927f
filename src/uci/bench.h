#pragma once

#include <cstdint>

struct Searcher;

// The built-in benchmark positions, ended by an empty text.
extern const char* const BenchPositions[];

// Searches every benchmark position to depth 11 and prints time, nodes and
// speed; returns the node total truncated to 32 bits.
uint32_t runBenchmark(Searcher& main);
