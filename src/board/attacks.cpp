/*
 * Builds the board geometry that the inline lookups in attacks.h read, and holds its storage.
 * initAttackTables first sets the single-square boards, then derives rays, leaper attacks and
 * slider masks from them by shiftDir steps. From the mask sizes it lays out one sub-table per
 * square, and fillSliderTable fills each with attack sets walked out by slowAttacks. The fill and
 * the lookups share sliderIndex, so they agree whichever index the build picks. Until
 * initAttackTables has run, the slider pointers are null.
 */
#include "board/attacks.h"

// Squares count from a8 = 0 to h1 = 63 while bits count the other way, so square s is bit 63 - s:
// e4 is square 36 and bit 27.
Bitboard SquareBB[64];
Bitboard Ray[64][8];
// Squares strictly between two squares on one line, both ends left out; 0 for neighbours and for
// squares that share no rank, file or diagonal.
Bitboard Between[64][64];
Bitboard RookRays[64];
Bitboard BishopRays[64];
Bitboard KnightAttacks[64];
Bitboard KingAttacks[64];
Bitboard PawnAttacks[64][2];
Bitboard Neighbours[64];

Bitboard BishopMask[64];
Bitboard RookMask[64];
int BishopBits[64];
int RookBits[64];
int BishopShift[64];
int RookShift[64];
int BishopOffset[64];
int RookOffset[64];
Bitboard* BishopTable;
Bitboard* RookTable;

// Multipliers of the magic index, by square from a8. The eighth-rank entries
// are fixed; the rest come from tools/find_magics.cpp. Each maps every subset
// of the square's mask into its 2^width slots so that subsets sharing a slot
// share their attack set.
const uint64_t BishopMagic[64] = {
    0x40010202020020ULL,   0x800080801080200ULL,  0x4000000802080600ULL, 0x1040010010020200ULL, 0x800000400841400ULL,
    0x81000021080800ULL,   0x208404a000ULL,       0x1010100a00400ULL,    0x2182220404088120ULL, 0x1024585009022024ULL,
    0x12240085844c100ULL,  0x2000040592200a1ULL,  0x20400208800c0ULL,    0x6000010088040800ULL, 0x4090444210902440ULL,
    0x440404400801ULL,     0x4002080048840100ULL, 0x30142080809400ULL,   0x22100a00208200ULL,   0xc02095000200ULL,
    0x8000a04203880800ULL, 0x2902011404042200ULL, 0x440840188092001ULL,  0x2080442800400ULL,    0x2082004041a60231ULL,
    0x808400940008a401ULL, 0x141001020001089bULL, 0x3005010400c0040ULL,  0x81200900080105ULL,   0x100124800100280ULL,
    0x128020290500484ULL,  0x1044012101080ULL,    0x2005021001084104ULL, 0x4040001012100ULL,    0x40804110100aULL,
    0x200200102a005000ULL, 0x8008080000820500ULL, 0x4004208a10010041ULL, 0x404020004480860ULL,  0x90404c48494101ULL,
    0x2001010080484200ULL, 0x1800500084300880ULL, 0x401000201310108ULL,  0x2009020820080040ULL, 0x4008000082004400ULL,
    0xa68000102040312ULL,  0x1210802001820680ULL, 0x4120805060010900ULL, 0x4408849001ULL,       0x300244232202000ULL,
    0x441889004200001ULL,  0x20210000100ULL,      0x104020a100400c00ULL, 0xb00812040a420208ULL, 0x1886101020200ULL,
    0x81042102640500ULL,   0x200920880088a000ULL, 0x882a221032088100ULL, 0x8480900420800000ULL, 0x841114020000004ULL,
    0x48a4124600050c01ULL, 0x21010420800000ULL,   0x83a0402521010ULL,    0x4004a00411002300ULL,
};
const uint64_t RookMagic[64] = {
    0x8000040020408102ULL, 0x100088030204ULL,     0x41000400020881ULL,   0x2000810210402ULL,    0x10008a0100005ULL,
    0x81040208202ULL,      0x208411004001ULL,     0x2008100104022ULL,    0x8284114008200ULL,    0x820284910061400ULL,
    0x412004449100200ULL,  0x40080080040080ULL,   0x2000800800500180ULL, 0x202000500800c0c0ULL, 0x410200802200ULL,
    0x10442900800100ULL,   0x21000040810002ULL,   0xa119104819640026ULL, 0x481000400030008ULL,  0x410c000408008080ULL,
    0x10a7011000250008ULL, 0x220001000808020ULL,  0xc000201000404000ULL, 0x400308040008000ULL,  0x180090086000044ULL,
    0x2100104000208ULL,    0x412010402000810ULL,  0x800080080800400ULL,  0x802220012000840ULL,  0x8202801004802000ULL,
    0x500820100a400040ULL, 0x2100400080800024ULL, 0x104001020004b244ULL, 0x2100020400104108ULL, 0x4804004040020100ULL,
    0x8000080080800400ULL, 0x400100080080080ULL,  0x81004100200810ULL,   0x7400880200080ULL,    0x800040c0012004ULL,
    0xc080020004004081ULL, 0x20000c00a9100208ULL, 0x4006008100800400ULL, 0x10050008009100ULL,   0x4020420020100a02ULL,
    0x2860022001040ULL,    0x8120808020004001ULL, 0x744928000204000ULL,  0xa040802900044480ULL, 0x8013003402004100ULL,
    0x46001002002409ULL,   0x300110801002cULL,    0x8002000842102200ULL, 0x4200802000100080ULL, 0x26400b50002000ULL,
    0x6000800088304000ULL, 0xa880010010204080ULL, 0x1080008032000100ULL, 0xa280170c00800200ULL, 0x280040002800800ULL,
    0x100200900100005ULL,  0x1500110208200240ULL, 0x8140002000100040ULL, 0x908000400152a480ULL,
};

namespace {

// Each size is the sum of 2^(mask bits) over the 64 squares. For rooks that is 4 corners of 4096,
// 24 other edge squares of 2048 and 36 inner squares of 1024, 102400 in all. A change to innerRay
// must change these too.
constexpr int BISHOP_TABLE_SIZE = 5248;
constexpr int ROOK_TABLE_SIZE = 102400;

// The slider tables live in static storage of the minimal size, so building
// them cannot fail for want of memory.
Bitboard BishopStorage[BISHOP_TABLE_SIZE];
Bitboard RookStorage[ROOK_TABLE_SIZE];

// Change of square number for each direction constant, in their order; north is -8 because the
// numbering starts at the eighth rank.
constexpr int DirectionStep[8] = {1, -7, -8, -9, -1, 7, 8, 9};

// Walks from s in every second direction from firstDir on, so EAST gives the four straight lines
// and NORTH_EAST the four diagonals. A walk stops on the first occupied square but keeps it,
// whatever its colour; the move generators mask out their own pieces.
Bitboard slowAttacks(Square s, Bitboard occupancy, int firstDir) {
  Bitboard result = 0;
  for (int d = firstDir; d < 8; d += 2) {
    Bitboard c = shiftDir(SquareBB[s], d);
    while (c) {
      result |= c;
      if (c & occupancy) break;
      c = shiftDir(c, d);
    }
  }
  return result;
}

// The ray without its last square: a piece on the board edge blocks nothing
// beyond it, so it is not part of the relevant occupancy.
Bitboard innerRay(Square s, int d) {
  Bitboard ray = Ray[s][d];
  Bitboard edge = 0;
  // The last non-empty step is the edge square. A rook on a1 looking east keeps b1 to g1; from a
  // square already on that edge both sets are empty.
  for (Bitboard c = shiftDir(SquareBB[s], d); c; c = shiftDir(c, d)) edge = c;
  return ray & ~edge;
}

// Two steps one way, then one to either side. shiftDir drops whatever leaves the board, so near an
// edge the missing jumps vanish.
Bitboard knightJumps(Bitboard b) {
  Bitboard north = shiftDir(shiftDir(b, NORTH), NORTH), south = shiftDir(shiftDir(b, SOUTH), SOUTH);
  Bitboard east = shiftDir(shiftDir(b, EAST), EAST), west = shiftDir(shiftDir(b, WEST), WEST);
  return shiftDir(north, EAST) | shiftDir(north, WEST) | shiftDir(south, EAST) | shiftDir(south, WEST) |
         shiftDir(east, NORTH) | shiftDir(east, SOUTH) | shiftDir(west, NORTH) | shiftDir(west, SOUTH);
}

// Fills one family's sub-tables: subset m of a mask holds the mask's j-th
// lowest bit exactly when bit j of m is set.
void fillSliderTable(Bitboard* table, const Bitboard* mask, const int* bits, const int* offset, const uint64_t* magic,
                     const int* shift, Bitboard (*slow)(Square, Bitboard)) {
  for (Square s = 0; s < 64; ++s) {
    for (uint32_t m = 0; m < (1u << bits[s]); ++m) {
      Bitboard subset = 0, rest = mask[s];
      for (int j = 0; rest; ++j) {
        Square sq = popLsb(rest);
        if (m & (1u << j)) subset |= SquareBB[sq];
      }
      // With PEXT the index equals m. With magics two subsets may land in one slot, and the second
      // write then repeats the same attack set.
      table[offset[s] + sliderIndex(subset, mask[s], magic[s], shift[s])] = slow(s, subset);
    }
  }
}

}  // namespace

Bitboard bishopAttacksSlow(Square s, Bitboard occupancy) { return slowAttacks(s, occupancy, NORTH_EAST); }

Bitboard rookAttacksSlow(Square s, Bitboard occupancy) { return slowAttacks(s, occupancy, EAST); }

void initAttackTables() {
  // Bit 63 is a8. This loop must finish first, because the steps below, the slow attack walks
  // included, start from SquareBB.
  Bitboard b = 0x8000000000000000ULL;
  for (Square s = 0; s < 64; ++s, b >>= 1) SquareBB[s] = b;

  for (Square s = 0; s < 64; ++s) {
    for (Square t = 0; t < 64; ++t) Between[s][t] = 0;
    for (int d = 0; d < 8; ++d) {
      Bitboard acc = 0;
      // t follows c as a square number; once c is empty t means nothing, and the loop ends before
      // using it.
      Square t = s + DirectionStep[d];
      for (Bitboard c = shiftDir(SquareBB[s], d); c; c = shiftDir(c, d), t += DirectionStep[d]) {
        // Stored before c joins acc, so the far end stays out: from a8 to d8 the set is b8 and c8.
        Between[s][t] = acc;
        acc |= c;
      }
      Ray[s][d] = acc;
    }
    RookRays[s] = Ray[s][EAST] | Ray[s][NORTH] | Ray[s][WEST] | Ray[s][SOUTH];
    BishopRays[s] = Ray[s][NORTH_EAST] | Ray[s][NORTH_WEST] | Ray[s][SOUTH_WEST] | Ray[s][SOUTH_EAST];

    Bitboard sq = SquareBB[s];
    KnightAttacks[s] = knightJumps(sq);
    Bitboard king = 0;
    for (int d = 0; d < 8; ++d) king |= shiftDir(sq, d);
    KingAttacks[s] = king;
    PawnAttacks[s][WHITE] = shiftDir(sq, NORTH_WEST) | shiftDir(sq, NORTH_EAST);
    PawnAttacks[s][BLACK] = shiftDir(sq, SOUTH_WEST) | shiftDir(sq, SOUTH_EAST);
    // The squares beside s and those directly above and below them, without the file of s: for e4
    // they are d3, d4, d5, f3, f4 and f5.
    Bitboard sides = shiftDir(sq, EAST) | shiftDir(sq, WEST);
    Neighbours[s] = sides | shiftDir(sides, NORTH) | shiftDir(sides, SOUTH);

    BishopMask[s] =
        innerRay(s, NORTH_EAST) | innerRay(s, NORTH_WEST) | innerRay(s, SOUTH_WEST) | innerRay(s, SOUTH_EAST);
    RookMask[s] = innerRay(s, EAST) | innerRay(s, NORTH) | innerRay(s, WEST) | innerRay(s, SOUTH);
    BishopBits[s] = popcount(BishopMask[s]);
    RookBits[s] = popcount(RookMask[s]);
    // The shift keeps the top bits of the 64-bit product: 12 mask bits give a shift of 52 and
    // indices 0 to 4095. No mask is empty, so the shift stays below 64.
    BishopShift[s] = 64 - BishopBits[s];
    RookShift[s] = 64 - RookBits[s];
  }

  // Running totals place the sub-tables end to end: the rook on a8 has 4096 slots from 0, b8 has
  // 2048 from 4096, and c8 starts at 6144.
  int bishopTotal = 0, rookTotal = 0;
  for (Square s = 0; s < 64; ++s) {
    BishopOffset[s] = bishopTotal;
    RookOffset[s] = rookTotal;
    bishopTotal += 1 << BishopBits[s];
    rookTotal += 1 << RookBits[s];
  }
  BishopTable = BishopStorage;
  RookTable = RookStorage;

  fillSliderTable(BishopTable, BishopMask, BishopBits, BishopOffset, BishopMagic, BishopShift, bishopAttacksSlow);
  fillSliderTable(RookTable, RookMask, RookBits, RookOffset, RookMagic, RookShift, rookAttacksSlow);
}
