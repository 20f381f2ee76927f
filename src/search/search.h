#pragma once

#include "board/types.h"

struct Searcher;

// Principal-variation alpha-beta search and the quiescence search below it.
int search(Searcher& s, int alpha, int beta, int depth, int ply, bool isNull, bool isRoot, Move excluded);
int qsearch(Searcher& s, int alpha, int beta, int ply, int qdepth);
