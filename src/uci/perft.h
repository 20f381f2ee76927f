#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"

struct Searcher;

// Leaf count of the legal move tree to the given depth, walked with
// makeMove/unmakeMove like the search.
uint64_t perft(Position& pos, int depth);
// "perft D": one "MOVE: COUNT" line per legal move in generation order, an
// empty line, then "Nodes searched: TOTAL".
void perftCommand(Searcher& main, const std::vector<std::string>& tokens);
