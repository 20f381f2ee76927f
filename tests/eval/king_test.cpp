#include <gtest/gtest.h>

#include "eval/king.h"
#include "eval_support.h"

namespace {

ScorePair scoreKing(PreparedEval& e, Color c) {
  if (c == BLACK) evalKing(WHITE, *e.pos, e.scratch, e.entry, e.occupancy);
  return evalKing(c, *e.pos, e.scratch, e.entry, e.occupancy);
}

// Kings and pawns only: no checks, and the missing enemy queen keeps the
// danger at -101, so the shelter and storm pairs are the whole result.
TEST(KingShelter, ShieldAndStormPoints) {
  struct Case {
    const char* fen;
    Color colour;
    ScorePair expected;
  };
  const Case cases[] = {
      // sh 0, st 0: {53 + 4, -37 - 7}
      {"4k3/8/8/8/8/8/5PPP/6K1 w - - 0 1", WHITE, {57, -44}},
      {"6k1/5ppp/8/8/8/8/8/4K3 b - - 0 1", BLACK, {57, -44}},
      // g-pawn on g3: sh 1
      {"4k3/8/8/8/8/6P1/5P1P/6K1 w - - 0 1", WHITE, {44 + 4, -10 - 7}},
      // no pawns on f, g, h: sh 9
      {"4k3/8/8/8/8/8/8/6K1 w - - 0 1", WHITE, {-56 + 4, 2 - 7}},
      // a-file king: the guard file beyond a counts 3, a2 and b2 0
      {"4k3/8/8/8/8/8/PP6/K7 w - - 0 1", WHITE, {22 + 4, -12 - 7}},
      // black pawns on g4 (2 points) and h5 (1 point): st 3
      {"4k3/8/8/7p/6p1/8/5PPP/6K1 w - - 0 1", WHITE, {53 - 14, -37 + 10}},
      // only the rearmost black g-pawn counts: g6 gives 0 although g4 would give 2
      {"4k3/8/6p1/8/6p1/8/5PPP/6K1 w - - 0 1", WHITE, {57, -44}},
      // only the rearmost own pawn counts: g2 shields although g3 stands ahead
      {"4k3/8/8/8/8/6P1/5PPP/6K1 w - - 0 1", WHITE, {57, -44}},
  };
  for (const Case& c : cases) {
    PreparedEval e(c.fen);
    EXPECT_EQ(scoreKing(e, c.colour), c.expected) << c.fen;
  }
}

TEST(KingDanger, PenaltyStartsAboveOneHundred) {
  EXPECT_EQ(kingDangerPenalty(-101), (ScorePair{0, 0}));
  EXPECT_EQ(kingDangerPenalty(100), (ScorePair{0, 0}));
  EXPECT_EQ(kingDangerPenalty(101), (ScorePair{14, 5}));
  EXPECT_EQ(kingDangerPenalty(120), (ScorePair{20, 6}));
  EXPECT_EQ(kingDangerPenalty(400), (ScorePair{222, 20}));
}

// The king joins the attack maps after every piece: squares the e3 knight
// already hits become doubly attacked.
TEST(KingRegistration, AddsTheKingsAttacks) {
  PreparedEval e("4k3/8/8/8/8/4N3/5PPP/6K1 w - - 0 1");
  const Bitboard before = e.scratch.attacks[WHITE];
  ASSERT_EQ(e.scratch.attacked2[WHITE], 0u);
  evalKing(WHITE, *e.pos, e.scratch, e.entry, e.occupancy);
  EXPECT_EQ(e.scratch.attacks[KING | WHITE], KingAttacks[62]);
  EXPECT_EQ(e.scratch.attacks[WHITE], before | KingAttacks[62]);
  EXPECT_EQ(e.scratch.attacked2[WHITE], squares("f1 g2"));
  EXPECT_EQ(e.scratch.attacks[KING | BLACK], 0u);
}

struct ChecksCase {
  const char* fen;
  const char* rook;
  const char* queen;
  const char* bishop;
  const char* knight;
};

TEST(KingSafeChecks, EachSquareCountsForOneKind) {
  const ChecksCase cases[] = {
      // d1 is a rook and a queen check: it counts for the rook only.
      {"k2r4/8/8/8/q7/8/5PPP/6K1 w - - 0 1", "d1", "a1", "", ""},
      // e3 is a queen and a bishop check: it counts for the queen only.
      {"4q2k/8/8/8/8/8/6PP/2b3K1 w - - 0 1", "", "e1 e3", "", ""},
      // f3 and h3 are a knight's move from g1 and out of White's reach.
      {"k7/8/8/6n1/8/8/5P1P/6K1 w - - 0 1", "", "", "", "f3 h3"},
      // h3 is defended by the queen alone and attacked twice: still safe.
      {"k7/8/8/5bnQ/8/8/5P1P/6K1 w - - 0 1", "", "", "", "h3"},
      // The g2 pawn adds a second defender: no longer safe.
      {"k7/8/8/5bnQ/8/8/5PPP/6K1 w - - 0 1", "", "", "", ""},
  };
  for (const ChecksCase& c : cases) {
    PreparedEval e(c.fen);
    evalKing(WHITE, *e.pos, e.scratch, e.entry, e.occupancy);
    SafeChecks checks = findSafeChecks(WHITE, *e.pos, e.scratch, e.occupancy);
    EXPECT_EQ(checks.rook, squares(c.rook)) << c.fen;
    EXPECT_EQ(checks.queen, squares(c.queen)) << c.fen;
    EXPECT_EQ(checks.bishop, squares(c.bishop)) << c.fen;
    EXPECT_EQ(checks.knight, squares(c.knight)) << c.fen;
  }
}

class KingTerms : public IsolatedWeights {};

// Two knight-check squares: the penalty once, the danger twice.
TEST_F(KingTerms, KnightChecksAddPenaltyOnceAndDangerPerSquare) {
  useOnly({{"Mid_KnightSafeChecksPenalty", {1000}}, {"KingDangerKnightChecks", {60}}});
  PreparedEval e("k7/8/8/6n1/8/8/5P1P/6K1 w - - 0 1");
  EXPECT_EQ(scoreKing(e, WHITE), (ScorePair{1000 - 20, -6}));  // d = 120
}

TEST_F(KingTerms, MissingEnemyQueenLowersTheDanger) {
  useOnly({{"KingDangerInit", {221}}, {"KingDangerNoEnemyQueen", {-101}}});
  PreparedEval without("k7/2p5/8/8/8/8/8/6K1 w - - 0 1");
  EXPECT_EQ(scoreKing(without, WHITE), (ScorePair{-20, -6}));  // d = 120
  PreparedEval with("kq6/2p5/8/8/8/8/8/6K1 w - - 0 1");
  EXPECT_EQ(scoreKing(with, WHITE), (ScorePair{-67, -11}));  // d = 221
}

// Weak squares: zone squares the enemy attacks that nothing but the king defends.
TEST_F(KingTerms, WeakZoneSquaresAndAttackerWeight) {
  useOnly({{"KingDangerWeakSquares", {50}}});
  // The rook on f8 hits f1 and f2; f2 is defended by nothing but the king.
  PreparedEval e("k4r2/8/8/8/8/8/6PP/6K1 w - - 0 1");
  // kingAttackers 1 x weight 10 + 2 weak squares x 50 = 110
  EXPECT_EQ(e.scratch.kingAttackers[BLACK], 1);
  EXPECT_EQ(e.scratch.kingAttackWeight[BLACK], 10);
  EXPECT_EQ(scoreKing(e, WHITE), (ScorePair{-(110 * 110 / 720), -(110 / 20)}));
  // A white knight on d3 defends f2: one weak square, d = 60.
  PreparedEval defended("k4r2/8/8/8/8/3N4/6PP/6K1 w - - 0 1");
  EXPECT_EQ(scoreKing(defended, WHITE), (ScorePair{0, 0}));
}

}  // namespace
