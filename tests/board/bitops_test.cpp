/*
 * Checks bit counting, lowest-bit lookup and move packing against fixed values, and the first two
 * also against plain loops over the 64 bits. Bit i stands for square 63 - i, so a8 is square 0 in
 * the top bit and h1 is square 63 in bit 0. The lowest set bit therefore gives the highest square
 * number in the set.
 */
#include <gtest/gtest.h>

#include <random>

#include "board/bitops.h"
#include "board/position.h"
#include "board/types.h"
#include "board_helpers.h"

namespace {

int slowCount(Bitboard b) {
  int n = 0;
  for (int i = 0; i < 64; ++i) n += (b >> i) & 1;
  return n;
}

// Needs a non-empty set: with no bit to stop at, the shift would reach 64, which is undefined.
Square slowLowestSquare(Bitboard b) {
  int i = 0;
  while (!((b >> i) & 1)) ++i;
  return 63 - i;
}

TEST(Bitops, PopcountEdgeSets) {
  struct Case {
    Bitboard set;
    int count;
  };
  const Case cases[] = {
      {0, 0},
      {~Bitboard(0), 64},
      {1, 1},
      {0x8000000000000000ULL, 1},
      {0x5555555555555555ULL, 32},
      {0xff000000000000ffULL, 16},
      {0x7fffffffffffffffULL, 63},
  };
  for (const Case& c : cases) EXPECT_EQ(popcount(c.set), c.count) << std::hex << c.set;
}

TEST(Bitops, LowestSquareEdgeSets) {
  EXPECT_EQ(lsb(1), 63);
  EXPECT_EQ(lsb(0x8000000000000000ULL), 0);
  EXPECT_EQ(lsb(0x8000000000000001ULL), 63);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(lsb(Bitboard(1) << i), 63 - i) << "bit " << i;
}

TEST(Bitops, RandomSetsAgreeWithBitWalk) {
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    // Sparse and dense sets alike.
    Bitboard b = rng();
    // Anding three random words leaves about 8 bits set, oring two about 48, and the remaining
    // third of the sets keeps about 32.
    if (i % 3 == 0) b &= rng() & rng();
    if (i % 3 == 1) b |= rng();
    EXPECT_EQ(popcount(b), slowCount(b)) << std::hex << b;
    if (b) {
      EXPECT_EQ(lsb(b), slowLowestSquare(b)) << std::hex << b;
    }
  }
}

TEST(Bitops, PopLsbWalksFromH1TowardA8) {
  Bitboard b = squares("a8 e4 h1");
  EXPECT_EQ(popLsb(b), 63);
  EXPECT_EQ(popLsb(b), 36);
  EXPECT_EQ(popLsb(b), 0);
  EXPECT_EQ(b, 0u);
}

TEST(MoveWord, FieldsAndFixedWords) {
  // e7 takes a rook on d8 and promotes to a queen.
  Move m = makeMoveWord(12, 3, QUEEN | WHITE, ROOK | BLACK, PAWN | WHITE);
  EXPECT_EQ(moveFrom(m), 12);
  EXPECT_EQ(moveTo(m), 3);
  EXPECT_EQ(movePromotion(m), 10);
  EXPECT_EQ(moveCaptured(m), 9);
  EXPECT_EQ(movePiece(m), 2);
  EXPECT_EQ(m >> 24, 0u);
  EXPECT_FALSE(isQuiet(m));
  // Two squares of 6 bits and three piece codes of 4 bits make 24, so even the largest fields
  // leave the top byte clear.
  Move largest = makeMoveWord(63, 63, 15, 15, 15);
  EXPECT_EQ(largest >> 24, 0u);

  for (Color c : {WHITE, BLACK}) {
    for (Move castle : {CastleShortMove[c], CastleLongMove[c]}) {
      EXPECT_EQ(movePromotion(castle), 0);
      EXPECT_EQ(moveCaptured(castle), 0);
      EXPECT_EQ(movePiece(castle), KING | c);
      EXPECT_TRUE(isQuiet(castle));
    }
  }
  EXPECT_EQ(moveToUci(CastleShortMove[WHITE]), "e1g1");
  EXPECT_EQ(moveToUci(CastleLongMove[BLACK]), "e8c8");
}

}  // namespace
