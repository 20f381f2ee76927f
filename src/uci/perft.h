#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"

struct Searcher;

// Leaf count of the legal move tree to the given depth, walked with
// makeMove/unmakeMove like the search. With flags, the count ends early
// (with a partial result) once they have FLAG_STOP or FLAG_HALT.
uint64_t perft(Position& pos, int depth, const std::atomic<uint8_t>* flags = nullptr);
// "perft D" on the search thread, so the command loop goes on reading: one
// "MOVE: COUNT" line per legal move in generation order, an empty line, then
// "Nodes searched: TOTAL". Only stop and quit end it, with "info string
// perft stopped" instead of the rest; the command loop holds every other
// command until the count is printed. After a refused position command it
// counts nothing and says so.
void perftCommand(Searcher& main, const std::vector<std::string>& tokens);
