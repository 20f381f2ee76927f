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

// floor(sqrt(df * df + dr * dr)) of the file and rank differences: 0..9.
int kingDistance(Square a, Square b);

// Piece terms of colour c, positive when good for c. Each registers its
// pieces' attacks in the scratch, so they run in the order knights, bishops,
// rooks, queens (both colours each) and later terms see earlier attacks.
// kingZones holds the squares around each colour's king.
ScorePair evalKnights(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                      const Bitboard kingZones[2]);
ScorePair evalBishops(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                      const Bitboard kingZones[2]);
ScorePair evalRooks(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                    const Bitboard kingZones[2]);
ScorePair evalQueens(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                     const Bitboard kingZones[2]);
// Bonuses for pairs of pieces of colour c, from its piece counts.
ScorePair evalPiecePairs(Color c, const Position& pos);

// Static evaluation in centipawns for the side to move (includes the 20-point
// side-to-move bonus).
int evaluate(EvalScratch& scratch, const Position& pos, PawnTable& pawnTable);
