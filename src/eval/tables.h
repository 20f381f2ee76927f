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
#define EVAL_PIECE_DECLARATION(term, type)
#define EVAL_PAWNS_DECLARATION(term) extern ScorePair term[64];
#define EVAL_TABLE_DECLARATION(term, count) extern ScorePair term[count];
#define EVAL_PAIR_DECLARATION(term) extern ScorePair term;
#define EVAL_DANGER_DECLARATION(term) extern int32_t term;
EVAL_WEIGHTS(EVAL_PIECE_DECLARATION, EVAL_PAWNS_DECLARATION, EVAL_TABLE_DECLARATION, EVAL_PAIR_DECLARATION,
             EVAL_DANGER_DECLARATION)
#undef EVAL_PIECE_DECLARATION
#undef EVAL_PAWNS_DECLARATION
#undef EVAL_TABLE_DECLARATION
#undef EVAL_PAIR_DECLARATION
#undef EVAL_DANGER_DECLARATION

// Installs the vector as Weights (unless it is Weights) and rebuilds every table.
void buildEvalTables(const std::vector<int32_t>& weights);
