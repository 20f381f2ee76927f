#pragma once

#include <cstdint>
#include <vector>

#include "board/score.h"
#include "board/types.h"
#include "eval/weights.h"

// Tables the evaluation reads, built from the weights by buildEvalTables,
// which also fills the position's piece-square table Psq. Square tables are
// in White's view: the evaluation mirrors Black squares.

// The tables of the weight list, declared from it.
#define WEIGHT_PIECE(term, type, mid, end)
#define WEIGHT_PAWNS(term, mid, end) extern ScorePair term[64];
#define WEIGHT_TABLE(term, count, mid, end) extern ScorePair term[count];
#define WEIGHT_PAIR(term, mid, end) extern ScorePair term;
#define WEIGHT_DANGER(term, value) extern int32_t term;
#include "eval/weights.def"

// Installs the vector as Weights (unless it is Weights) and rebuilds every table.
void buildEvalTables(const std::vector<int32_t>& weights);
