#include <gtest/gtest.h>

#include "board/see.h"
#include "board_helpers.h"

namespace {

TEST(See, ExchangeBalances) {
  struct Case {
    const char* fen;
    const char* move;
    int value;
  };
  const Case cases[] = {
      {"4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -900},    // queen takes a guarded pawn
      {"4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 310},      // undefended knight
      {"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 210},    // knight guarded by a pawn
      {"3r3k/3r4/8/8/8/8/3R4/3R2K1 w - - 0 1", "d2d7", 500},   // x-ray rook recaptures
      {"3r3k/3r4/8/8/8/8/3R4/6K1 w - - 0 1", "d2d7", 0},       // without the second rook
      {"8/8/8/3k4/4p3/8/3N4/4R1K1 w - - 0 1", "d2e4", 100},    // the king may not recapture
      {"8/8/8/3k4/4p3/8/3N4/6K1 w - - 0 1", "d2e4", -210},     // ... unless the square is free
      {"4k3/8/8/2p5/8/1N6/8/4K3 w - - 0 1", "b3d4", -310},     // quiet move into a pawn's reach
      {"4k3/8/8/2p5/8/1N2P3/8/4K3 w - - 0 1", "b3d4", -210},   // ... with a pawn behind it
      {"4k3/8/8/2p5/8/1N6/8/4K3 w - - 0 1", "b3a5", 0},        // quiet move to a safe square
      {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", 900},       // promotion on a free square
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", 1400},     // capture and promotion
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100},      // en passant
      {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0},      // en passant, then recaptured
      {"4k3/8/4p3/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 0},      // even pawn trade
      {"4k3/8/2n5/4p3/8/5N2/8/4K3 b - - 0 1", "c6d4", 0},      // guarded by a pawn: knights trade
      {"3qk3/8/5n2/3p4/8/1B6/8/4K3 w - - 0 1", "b3d5", -230},  // the knight recaptures first
      {"1k1r4/1pp4p/p7/4p3/8/P5P1/1PP4P/2K1R3 w - - 0 1", "e1e5", 100},
      {"1k1r3q/1ppn3p/p4b2/4p3/8/P2N2P1/1PP1R1BP/2K1Q3 w - - 0 1", "d3e5", -210},
  };
  for (const Case& c : cases) {
    auto pos = positionFrom(c.fen);
    Move m = generatedMove(*pos, c.move);
    ASSERT_NE(m, MOVE_NONE) << c.fen << " " << c.move;
    EXPECT_EQ(seeMove(*pos, m), c.value) << c.fen << " " << c.move;
    // The threshold test agrees exactly at the balance, also where its bounds
    // settle it without the exchange.
    EXPECT_TRUE(seeAtLeast(*pos, m, c.value)) << c.fen << " " << c.move;
    EXPECT_FALSE(seeAtLeast(*pos, m, c.value + 1)) << c.fen << " " << c.move;
  }
}

TEST(See, StandPatAndRecursion) {
  // No attacker: the side keeps its stand-pat balance.
  auto pos = positionFrom("4k3/8/8/3p4/8/8/8/4K3 w - - 0 1");
  Bitboard occupancy = pos->colourBB[WHITE] | pos->colourBB[BLACK];
  EXPECT_EQ(see(*pos, squareOf("d5"), WHITE, 40, PieceValue[PAWN | BLACK], occupancy), 40);
  // A removed attacker no longer counts.
  ASSERT_TRUE(setFen(*pos, "4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1"));
  occupancy = pos->colourBB[WHITE] | pos->colourBB[BLACK];
  EXPECT_EQ(see(*pos, squareOf("d5"), WHITE, 0, PieceValue[PAWN | BLACK], occupancy), 100);
  EXPECT_EQ(see(*pos, squareOf("d5"), WHITE, 0, PieceValue[PAWN | BLACK], occupancy & ~squares("d1")), 0);
}

}  // namespace
