/*
 * Checks the attack lookup tables and hash keys against expectations computed another way: named
 * squares, row and file steps, slow ray walks and plain counting. The tests only read the tables
 * and build none of them, so the tables must be filled before the first test runs. They share the
 * two step helpers at the top but no changing state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "board/attacks.h"
#include "board/bitops.h"
#include "board_helpers.h"

namespace {

// Row and file are tested apart because the combined index hides wrap-around: one file east of h4
// (row 4, file 7) gives 4 * 8 + 8 = 40, which is a3.
bool onBoard(int row, int file) { return row >= 0 && row < 8 && file >= 0 && file < 8; }

// Steps are {row, file} pairs, and a step that leaves the board is dropped, not wrapped.
Bitboard fromSteps(Square s, const int (*steps)[2], int n) {
  Bitboard b = 0;
  for (int i = 0; i < n; ++i) {
    int row = rowOf(s) + steps[i][0], file = fileOf(s) + steps[i][1];
    if (onBoard(row, file)) b |= squareBit(row * 8 + file);
  }
  return b;
}

TEST(Attacks, TablesAtTheEdges) {
  struct Case {
    const char* what;
    Bitboard actual;
    const char* expected;
  };
  // Between leaves out both end squares and is empty for squares on no common line. A slider's
  // attack includes the first blocker, so pieces behind a4 and d1 change nothing for the rook on
  // a1. The masks also stop short of the board edge: a piece on a8 or h1 cannot shorten that
  // rook's reach.
  const Case cases[] = {
      {"knight a8", KnightAttacks[squareOf("a8")], "b6 c7"},
      {"king h1", KingAttacks[squareOf("h1")], "g1 g2 h2"},
      {"white pawn e4", PawnAttacks[squareOf("e4")][WHITE], "d5 f5"},
      {"black pawn e4", PawnAttacks[squareOf("e4")][BLACK], "d3 f3"},
      {"white pawn a8", PawnAttacks[squareOf("a8")][WHITE], ""},
      {"black pawn h1", PawnAttacks[squareOf("h1")][BLACK], ""},
      {"white pawn a2", PawnAttacks[squareOf("a2")][WHITE], "b3"},
      {"between a1 h8", Between[squareOf("a1")][squareOf("h8")], "b2 c3 d4 e5 f6 g7"},
      {"between h8 a1", Between[squareOf("h8")][squareOf("a1")], "b2 c3 d4 e5 f6 g7"},
      {"between a1 b3", Between[squareOf("a1")][squareOf("b3")], ""},
      {"between e4 e5", Between[squareOf("e4")][squareOf("e5")], ""},
      {"between e4 e4", Between[squareOf("e4")][squareOf("e4")], ""},
      {"between a8 h8", Between[squareOf("a8")][squareOf("h8")], "b8 c8 d8 e8 f8 g8"},
      {"between h1 a1", Between[squareOf("h1")][squareOf("a1")], "b1 c1 d1 e1 f1 g1"},
      {"between h2 a3", Between[squareOf("h2")][squareOf("a3")], ""},
      {"ray a8 east", Ray[squareOf("a8")][EAST], "b8 c8 d8 e8 f8 g8 h8"},
      {"ray h1 south", Ray[squareOf("h1")][SOUTH], ""},
      {"ray h1 north west", Ray[squareOf("h1")][NORTH_WEST], "g2 f3 e4 d5 c6 b7 a8"},
      {"ray a4 south east", Ray[squareOf("a4")][SOUTH_EAST], "b3 c2 d1"},
      {"neighbours a1", Neighbours[squareOf("a1")], "b1 b2"},
      {"neighbours e4", Neighbours[squareOf("e4")], "d3 d4 d5 f3 f4 f5"},
      {"neighbours h8", Neighbours[squareOf("h8")], "g8 g7"},
      {"rook mask a1", RookMask[squareOf("a1")], "a2 a3 a4 a5 a6 a7 b1 c1 d1 e1 f1 g1"},
      {"bishop mask d4", BishopMask[squareOf("d4")], "c3 b2 e5 f6 g7 c5 b6 e3 f2"},
      {"rook a1 with a4 d1", rookAttacks(squareOf("a1"), squares("a4 d1")), "a2 a3 a4 b1 c1 d1"},
      {"rook a1 also h8 g1", rookAttacks(squareOf("a1"), squares("a4 d1 h8 g1 a8")), "a2 a3 a4 b1 c1 d1"},
      {"bishop c1 blocked", bishopAttacks(squareOf("c1"), squares("b2 e3 d2")), "b2 d2"},
      {"queen d4 empty", queenAttacks(squareOf("d4"), 0) & squares("a1 h8 a7 g1 d8 a4 h4 d1"),
       "a1 h8 a7 g1 d8 a4 h4 d1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, squares(c.expected)) << c.what;
}

// Every one-square table against the rule written with rows and files, which
// catches wrap-around at the board edges.
TEST(Attacks, GeometryMatchesCoordinates) {
  static const int knight[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2}, {1, -2}, {1, 2}, {2, -1}, {2, 1}};
  static const int king[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
  // Row 0 is the eighth rank, so White attacks towards lower rows: e4 is row 4, file 4, and gives
  // row 3, files 3 and 5, which are d5 and f5.
  static const int whitePawn[2][2] = {{-1, -1}, {-1, 1}};
  static const int blackPawn[2][2] = {{1, -1}, {1, 1}};
  // Row and file step of each direction, in direction order.
  static const int dirStep[8][2] = {{0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}};
  for (Square s = 0; s < 64; ++s) {
    EXPECT_EQ(SquareBB[s], squareBit(s));
    EXPECT_EQ(KnightAttacks[s], fromSteps(s, knight, 8)) << s;
    EXPECT_EQ(KingAttacks[s], fromSteps(s, king, 8)) << s;
    EXPECT_EQ(PawnAttacks[s][WHITE], fromSteps(s, whitePawn, 2)) << s;
    EXPECT_EQ(PawnAttacks[s][BLACK], fromSteps(s, blackPawn, 2)) << s;
    for (int d = 0; d < 8; ++d) {
      EXPECT_EQ(shiftDir(squareBit(s), d), fromSteps(s, &dirStep[d], 1)) << s << " dir " << d;
      Bitboard ray = 0;
      for (int k = 1; onBoard(rowOf(s) + k * dirStep[d][0], fileOf(s) + k * dirStep[d][1]); ++k) {
        Square t = (rowOf(s) + k * dirStep[d][0]) * 8 + fileOf(s) + k * dirStep[d][1];
        // The ray is compared before t joins it, so it holds just the squares strictly between s
        // and t: walking from a1 to c3 it holds b2. Once the walk leaves the board it is the whole
        // ray.
        EXPECT_EQ(Between[s][t], ray) << s << " to " << t;
        ray |= squareBit(t);
      }
      EXPECT_EQ(Ray[s][d], ray) << s << " dir " << d;
    }
    EXPECT_EQ(RookRays[s], rookAttacksSlow(s, 0));
    EXPECT_EQ(BishopRays[s], bishopAttacksSlow(s, 0));
  }
}

// Index bits by square, and the slices of the two lookup tables: each
// square's 2^bits entries, side by side without gap or overlap, fill the
// 5248 bishop and 102400 rook entries.
TEST(Attacks, IndexWidthsAndSlices) {
  // Counts the squares of each bishop mask: d4 has nine (c3 b2 e5 f6 g7 c5 b6 e3 f2), a corner
  // six.
  const int bishopRows[8][8] = {{6, 5, 5, 5, 5, 5, 5, 6}, {5, 5, 5, 5, 5, 5, 5, 5}, {5, 5, 7, 7, 7, 7, 5, 5},
                                {5, 5, 7, 9, 9, 7, 5, 5}, {5, 5, 7, 9, 9, 7, 5, 5}, {5, 5, 7, 7, 7, 7, 5, 5},
                                {5, 5, 5, 5, 5, 5, 5, 5}, {6, 5, 5, 5, 5, 5, 5, 6}};
  for (Square s = 0; s < 64; ++s) {
    bool rowEdge = rowOf(s) == 0 || rowOf(s) == 7, fileEdge = fileOf(s) == 0 || fileOf(s) == 7;
    EXPECT_EQ(BishopBits[s], bishopRows[rowOf(s)][fileOf(s)]) << s;
    // A rook mask has six squares along a line that starts at the edge and five along one that
    // starts inside, hence 12 in a corner, 11 on an edge and 10 elsewhere.
    EXPECT_EQ(RookBits[s], rowEdge && fileEdge ? 12 : rowEdge || fileEdge ? 11 : 10) << s;
  }
  struct Family {
    const char* name;
    const int* offsets;
    const int* bits;
    int size;
  };
  for (const Family& f :
       {Family{"bishop", BishopOffset, BishopBits, 5248}, Family{"rook", RookOffset, RookBits, 102400}}) {
    std::vector<std::pair<int, int>> slices;  // start, length
    for (Square s = 0; s < 64; ++s) slices.push_back({f.offsets[s], 1 << f.bits[s]});
    // Sorted by start, because the slices need not lie in square order; each must then begin where
    // the one before it ended.
    std::sort(slices.begin(), slices.end());
    int end = 0;
    for (const auto& [start, length] : slices) {
      EXPECT_EQ(start, end) << f.name << ": a gap or an overlap at entry " << end;
      end = start + length;
    }
    EXPECT_EQ(end, f.size) << f.name;
  }
}

// Every subset of every mask, looked up in the table, equals the ray walk;
// squares outside the mask never change the answer, and no index leaves the
// square's own slice.
TEST(Attacks, SliderLookupEqualsWalkForEverySubset) {
  // The fixed seed repeats the same noise in every run, so a failure can be reproduced.
  std::mt19937_64 rng(99);
  for (Square s = 0; s < 64; ++s) {
    for (int family = 0; family < 2; ++family) {
      const Bitboard mask = family ? RookMask[s] : BishopMask[s];
      Bitboard subset = 0;
      int failures = 0;
      do {
        Bitboard noise = rng() & ~mask;
        Bitboard slow = family ? rookAttacksSlow(s, subset) : bishopAttacksSlow(s, subset);
        Bitboard fast = family ? rookAttacks(s, subset) : bishopAttacks(s, subset);
        Bitboard noisy = family ? rookAttacks(s, subset | noise) : bishopAttacks(s, subset | noise);
        // The index is checked apart from the result, since one beyond the slice could hit another
        // square's entry that happens to hold the right attacks.
        const uint32_t index = family ? sliderIndex(subset, mask, RookMagic[s], RookShift[s])
                                      : sliderIndex(subset, mask, BishopMagic[s], BishopShift[s]);
        const uint32_t width = 1u << (family ? RookBits[s] : BishopBits[s]);
        // Failures are counted per square and family, and only the first three are reported, as a
        // rook in a corner alone has 4096 subsets.
        if ((fast != slow || noisy != slow || index >= width) && ++failures <= 3)
          ADD_FAILURE() << (family ? "rook" : "bishop") << " square " << s << " subset " << std::hex << subset;
        // Subtracting the mask steps to its next subset: for mask 101 the values run 000, 001,
        // 100, 101 and back to 000, which ends the loop. The test stands at the end so that the
        // empty subset is tried too.
        subset = (subset - mask) & mask;
      } while (subset);
    }
  }
}

TEST(Zobrist, KeysInUseAreDistinctAndPawnKeysOnlyForPawns) {
  std::vector<uint64_t> keys;
  for (Square s = 0; s < 64; ++s)
    for (int c = 2; c < PIECE_CODES; ++c) {
      // Piece codes start at 2 here, and codes 2 and 3 are the pawns. The pawn keys stay out of
      // the list and are only checked for being zero or not.
      keys.push_back(ZobristPiece[s][c]);
      EXPECT_EQ(ZobristPawn[s][c] != 0, c == 2 || c == 3) << s << " " << c;
    }
  keys.insert(keys.end(), ZobristSide, ZobristSide + 2);
  keys.insert(keys.end(), ZobristCastling, ZobristCastling + 256);
  keys.insert(keys.end(), ZobristEp, ZobristEp + 65);
  std::sort(keys.begin(), keys.end());
  // Sorting puts equal keys side by side and the smallest in front, so these two checks cover the
  // whole list. A zero key would leave a hash unchanged when XORed in.
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  EXPECT_NE(keys.front(), 0u);
}

}  // namespace
