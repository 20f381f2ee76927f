#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "eval/scratch.h"
#include "eval/tables.h"
#include "eval/trace.h"

// One cached pawn structure. rearmost[j][c] describes file j - 1 (slots 0 and
// 9 guard the edges): White's largest pawn row (0 = none), Black's smallest
// (7 = none).
struct PawnEntry {
  uint32_t key;
  int8_t rearmost[10][2];
  Bitboard passed[2];
  Bitboard doubled[2];
  Bitboard isolated[2];
  Bitboard outposts[2];
  Bitboard backward;
};

constexpr int PAWN_TABLE_SIZE = 131072;

// Per-context pawn cache, indexed by the low 17 bits of pawnKey. Value
// initialisation (new PawnTable()) sets every key to 0.
struct PawnTable {
  PawnEntry entries[PAWN_TABLE_SIZE];
};

Bitboard pawnAttackSet(Color c, Bitboard pawns);
PawnEntry& probePawnTable(PawnTable& table, const Position& pos);
void buildPawnEntry(PawnEntry& entry, const Position& pos);
template <class Trace = NoTrace>
ScorePair evalPawns(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                    Trace& trace = noTrace);
