#pragma once

#include "board/types.h"

struct Searcher;

// Nodes deeper than this return the static evaluation (0 in check), which
// keeps every per-ply array of the Searcher in range.
constexpr int MAX_SEARCH_PLY = 126;

// Principal-variation alpha-beta search and the quiescence search below it.
int search(Searcher& s, int alpha, int beta, int depth, int ply, bool isNull, bool isRoot, Move excluded);
int qsearch(Searcher& s, int alpha, int beta, int ply, int qdepth);
// A move that raised alpha at ply heads that ply's principal variation,
// followed by the variation of ply + 1.
void updatePv(Searcher& s, int ply, Move m);
