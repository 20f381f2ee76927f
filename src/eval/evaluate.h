#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "eval/pawns.h"
#include "eval/tables.h"

// Working record of one evaluation: attack maps and counters that later terms
// read from earlier ones. Zeroed at the start of every full evaluation.
struct EvalScratch {
  Bitboard attacks[PIECE_CODES];  // [WHITE], [BLACK]: per colour; [code]: per piece code
  Bitboard attacked2[2];
  int32_t minorOnRook[2];
  int32_t onQueen[2];
  int32_t majorOnMinor[2];
  int32_t minorOnMinor[2];
  int32_t kingAttackWeight[2];
  int32_t kingAttackers[2];
};

extern const Bitboard CenterMask[2];

int kingDistance(Square a, Square b);

// Static evaluation in centipawns for the side to move (includes the 20-point
// side-to-move bonus).
int evaluate(EvalScratch& scratch, const Position& pos, PawnTable& pawnTable);
