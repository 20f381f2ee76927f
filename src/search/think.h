#pragma once

#include <cstdint>
#include <string>

#include "board/types.h"
#include "search/limits.h"

struct Searcher;

// One search: immediate answers, iterative deepening with aspiration windows,
// info lines and the bestmove answer on the main Searcher.
uint64_t think(Searcher& s, const SearchLimits& limits, int startDepth, bool ponder, bool silent);
void printInfo(Searcher& s, int depth, int selDepth, int score, const Move* pv, int pvLength, Move best,
               uint64_t nodes, uint64_t tbHits, uint64_t nps);
// The text of one "info" line; elapsed is the search time so far in ms.
std::string formatInfo(int depth, int selDepth, int score, uint32_t elapsed, uint64_t nodes, uint64_t tbHits,
                       uint64_t nps, const Move* pv, int pvLength, Move best);
// The tablebase move at the root when the loaded tables cover the position
// and it matches a generated move; MOVE_NONE otherwise.
Move probeRootTablebase(Searcher& s);
