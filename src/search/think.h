#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/limits.h"

struct Searcher;

// One search: immediate answers, iterative deepening with aspiration windows,
// info lines and the bestmove answer on the main Searcher.
uint64_t think(Searcher& s, const SearchLimits& limits, int startDepth, bool ponder, bool silent);
void printInfo(Searcher& s, int depth, int selDepth, int score, const Move* pv, int pvLength, Move best,
               uint64_t nodes, uint64_t tbHits, uint64_t nps);
Move probeRootTablebase(Searcher& s);
