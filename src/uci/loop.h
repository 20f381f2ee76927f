#pragma once

struct Searcher;

inline constexpr const char* ENGINE_VERSION = "2.6.0";

// Prints the banner, allocates the start-up table and dispatches commands by
// prefix until "quit", an unknown command or the end of input ends the
// process. Returns only when the table cannot be allocated (result 1).
int uciLoop(Searcher& main);
