/*
 * Checks the conversion between moves and text in both directions: move words to coordinate or
 * algebraic text, and either kind of text back to a move. Two of the tests walk tables whose rows
 * each set up a fresh position from a FEN. Rows name moves by coordinates, since algebraic text
 * depends on which other pieces reach the square. Both conversions that take a position must leave
 * it unchanged, so a copy made beforehand is compared afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/movetext.h"
#include "board_helpers.h"

namespace {

// Squares count from a8 = 0 along each rank down to h1 = 63, so e8 is 4. The word is built from
// origin, target, promoted piece, captured piece and mover; a capture does not show in the text,
// and the promotion letter is lower case for both colours.
TEST(MoveText, SquaresAndCoordinates) {
  EXPECT_EQ(squareText(4), "e8");
  EXPECT_EQ(squareText(63), "h1");
  EXPECT_EQ(squareText(0), "a8");
  EXPECT_EQ(moveToUci(makeMoveWord(squareOf("b7"), squareOf("b8"), KNIGHT | WHITE, 0, PAWN | WHITE)), "b7b8n");
  EXPECT_EQ(moveToUci(makeMoveWord(squareOf("g2"), squareOf("h1"), QUEEN | BLACK, ROOK | WHITE, PAWN | BLACK)),
            "g2h1q");
  EXPECT_EQ(moveToUci(makeMoveWord(squareOf("a2"), squareOf("a1"), ROOK | BLACK, 0, PAWN | BLACK)), "a2a1r");
  EXPECT_EQ(moveToUci(makeMoveWord(squareOf("a7"), squareOf("a8"), BISHOP | WHITE, 0, PAWN | WHITE)), "a7a8b");
  EXPECT_EQ(moveToUci(CastleLongMove[BLACK]), "e8c8");
  // The empty move still prints as a square pair, so a caller has to test for it before
  // converting.
  EXPECT_EQ(moveToUci(MOVE_NONE), "a8a8");
}

struct SanCase {
  const char* fen;
  const char* uci;
  const char* san;
};

TEST(MoveText, StandardAlgebraic) {
  // The file is preferred over the rank, and both are given only when neither suffices. Of the
  // queens bound for b2, c1 is alone on its file, a3 shares its file but not its rank, and a1
  // shares both. Checks get no sign: Rxa8 attacks the king on e8, yet no plus follows.
  const SanCase cases[] = {
      {START_FEN, "g1f3", "Nf3"},
      {START_FEN, "e2e4", "e4"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "b1d2", "Nbd2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "f3d2", "Nfd2"},
      {"4k3/8/8/3b4/8/5N2/8/1N5K w - - 0 1", "b1d2", "Nd2"},  // the f3 knight is pinned
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a1a3", "R1a3"},
      {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", "a5a3", "R5a3"},
      {"6k1/8/8/8/8/8/8/R3R1K1 w - - 0 1", "a1c1", "Rac1"},
      {"6k1/8/8/8/8/8/8/R3R1K1 w - - 0 1", "e1c1", "Rec1"},
      {"4k3/8/8/8/8/Q7/8/Q1Q3K1 w - - 0 1", "a1b2", "Qa1b2"},
      {"4k3/8/8/8/8/Q7/8/Q1Q3K1 w - - 0 1", "a3b2", "Q3b2"},
      {"4k3/8/8/8/8/Q7/8/Q1Q3K1 w - - 0 1", "c1b2", "Qcb2"},
      {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", "exd5"},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", "exd6"},
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", "bxa8=Q"},
      {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8n", "b8=N"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "O-O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f1", "Kf1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "a1a8", "Rxa8"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "O-O-O"},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", "Rxh1"},
  };
  for (const SanCase& c : cases) {
    auto pos = positionFrom(c.fen);
    auto before = std::make_unique<Position>(*pos);
    MoveList list;
    generateAll(*pos, list);
    Move m = generatedMove(*pos, c.uci);
    ASSERT_NE(m, MOVE_NONE) << c.fen << " " << c.uci;
    EXPECT_EQ(moveToSan(m, *pos, list), c.san) << c.fen << " " << c.uci;
    EXPECT_TRUE(samePosition(*pos, *before));
  }
}

TEST(MoveText, ParsingCoordinatesAndSan) {
  struct Case {
    const char* fen;
    const char* text;
    const char* uci;  // "" when no move matches
  };
  // Trailing signs are dropped without being verified: e4+ is accepted though it gives no check.
  // The rest must be as short as the position allows, so Ng1f3 and N1d2 fail. A promotion needs
  // its piece, after = in algebraic text but directly after the squares in coordinates, in either
  // case.
  const Case cases[] = {
      {START_FEN, "e2e4", "e2e4"},
      {START_FEN, "e4", "e2e4"},
      {START_FEN, "e4+", "e2e4"},
      {START_FEN, "e4!?", "e2e4"},
      {START_FEN, "Nf3", "g1f3"},
      {START_FEN, "Nf3#", "g1f3"},
      {START_FEN, "g1f3", "g1f3"},
      {START_FEN, "Ng1f3", ""},
      {START_FEN, "nf3", ""},
      {START_FEN, "e2e5", ""},
      {START_FEN, "e5", ""},
      {START_FEN, "", ""},
      {START_FEN, "O-O", ""},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O+", "e1c1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1g1"},
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "0-0", ""},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8q", "e7e8q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=Q", "e7e8q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8=N+", "e7e8n"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8Q", "e7e8q"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8R+", "e7e8r"},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e7e8K", ""},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8Q", ""},
      {"k7/4P3/8/8/8/8/8/4K3 w - - 0 1", "e8", ""},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nd2", ""},  // two knights fit
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", "b1d2"},
      {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "N1d2", ""},
      {"4k3/8/8/3b4/8/5N2/8/1N5K w - - 0 1", "Nd2", "b1d2"},
      {"4k3/8/8/3b4/8/5N2/8/1N5K w - - 0 1", "Nfd2", ""},  // pinned
      {"4k3/8/8/3b4/8/5N2/8/1N5K w - - 0 1", "f3d2", ""},
      {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", "e5d6"},
  };
  for (const Case& c : cases) {
    auto pos = positionFrom(c.fen);
    auto before = std::make_unique<Position>(*pos);
    Move m = parseMove(c.text, *pos);
    // MOVE_NONE is turned into an empty string first, because moveToUci would give a8a8 and hide
    // that nothing matched.
    EXPECT_EQ(m == MOVE_NONE ? std::string() : moveToUci(m), c.uci) << c.fen << " \"" << c.text << "\"";
    EXPECT_TRUE(samePosition(*pos, *before));
  }
}

}  // namespace
