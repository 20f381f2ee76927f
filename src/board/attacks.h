/*
 * Offers direction steps, geometry tables and attack lookups for the sliding pieces. A lookup
 * turns the occupancy into an index with sliderIndex and reads a precomputed set instead of
 * walking the board. initAttackTables must run before a table or lookup is used.
 */
#pragma once

#include "board/bitops.h"
#include "board/types.h"

// Board geometry, built once at start-up by initAttackTables and read-only
// afterwards.

constexpr int EAST = 0;
// Counter-clockwise from east, straight lines even and diagonals odd; slowAttacks steps by two and
// depends on it.
constexpr int NORTH_EAST = 1;
constexpr int NORTH = 2;
constexpr int NORTH_WEST = 3;
constexpr int WEST = 4;
constexpr int SOUTH_WEST = 5;
constexpr int SOUTH = 6;
constexpr int SOUTH_EAST = 7;

extern Bitboard SquareBB[64];
extern Bitboard Ray[64][8];
extern Bitboard Between[64][64];
extern Bitboard RookRays[64];
extern Bitboard BishopRays[64];
extern Bitboard KnightAttacks[64];
extern Bitboard KingAttacks[64];
extern Bitboard PawnAttacks[64][2];
extern Bitboard Neighbours[64];

extern Bitboard BishopMask[64];
extern Bitboard RookMask[64];
extern int BishopBits[64];
extern int RookBits[64];
extern int BishopShift[64];
extern int RookShift[64];
extern const uint64_t BishopMagic[64];
extern const uint64_t RookMagic[64];
extern int BishopOffset[64];
extern int RookOffset[64];
extern Bitboard* BishopTable;
extern Bitboard* RookTable;

void initAttackTables();

// One step in a direction, without wrapping around the board edges.
constexpr Bitboard shiftDir(Bitboard b, int dir) {
  // From the h-file a right shift lands on the a-file one rank lower, h4 (bit 24) on a3 (bit 23),
  // and the mask clears it. Loops that step until the set is empty depend on this.
  switch (dir) {
    case EAST: return (b >> 1) & 0x7f7f7f7f7f7f7f7fULL;
    case NORTH_EAST: return (b & 0x00fefefefefefefeULL) << 7;
    case NORTH: return b << 8;
    case NORTH_WEST: return (b & 0xffff7f7f7f7f7f7fULL) << 9;
    case WEST: return (b & 0xff7f7f7f7f7f7f7fULL) << 1;
    case SOUTH_WEST: return (b >> 7) & 0x00fefefefefefefeULL;
    case SOUTH: return b >> 8;
    default: return (b >> 9) & 0x007f7f7f7f7f7f7fULL;
  }
}

Bitboard bishopAttacksSlow(Square s, Bitboard occupancy);
Bitboard rookAttacksSlow(Square s, Bitboard occupancy);

// The set includes the first blocker in each direction, of either colour.
inline Bitboard bishopAttacks(Square s, Bitboard occupancy) {
  return BishopTable[BishopOffset[s] + sliderIndex(occupancy, BishopMask[s], BishopMagic[s], BishopShift[s])];
}

inline Bitboard rookAttacks(Square s, Bitboard occupancy) {
  return RookTable[RookOffset[s] + sliderIndex(occupancy, RookMask[s], RookMagic[s], RookShift[s])];
}

inline Bitboard queenAttacks(Square s, Bitboard occupancy) {
  return bishopAttacks(s, occupancy) | rookAttacks(s, occupancy);
}
