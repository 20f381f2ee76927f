#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "board/platform.h"
#include "eval/king.h"
#include "eval/threats.h"
#include "eval_support.h"
#include "search/searcher.h"
#include "uci/eval_command.h"

namespace {

struct Evaluator {
  std::unique_ptr<PawnTable> pawnTable = std::make_unique<PawnTable>();
  EvalScratch scratch{};

  int operator()(const Position& pos) { return evaluate(scratch, pos, *pawnTable); }
};

TEST(Evaluate, StartPositionIsTheTempoForEitherSide) {
  Evaluator eval;
  EXPECT_EQ(eval(*positionFrom(START_FEN)), 20);
  EXPECT_EQ(eval(*positionFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1")), 20);
}

TEST(Evaluate, KingDistanceIsTheFlooredEuclideanDistance) {
  EXPECT_EQ(kingDistance(56, 7), 9);  // a1-h8: sqrt(98)
  EXPECT_EQ(kingDistance(36, 36), 0);
  EXPECT_EQ(kingDistance(56, 41), 2);  // a1-b3: sqrt(5)
  EXPECT_EQ(kingDistance(63, 47), 2);  // h1-h3
  EXPECT_EQ(kingDistance(0, 63), 9);
  EXPECT_EQ(kingDistance(28, 19), 1);  // e5-d6: sqrt(2)
}

// Lopsided material returns the blended incremental score without touching
// the scratch or the pawn table.
TEST(Evaluate, LazyExitForKingAndQueenAgainstKing) {
  for (const char* fen : {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "4k3/8/8/8/8/8/8/3QK3 b - - 0 1"}) {
    auto pos = positionFrom(fen);
    Evaluator eval;
    std::memset(&eval.scratch, 0xab, sizeof eval.scratch);
    const int v = (pos->psqMid * 10 + pos->psqEnd * 54) / 64;
    EXPECT_EQ(eval(*pos), pos->stm == WHITE ? v + 20 : -v + 20) << fen;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&eval.scratch);
    for (size_t i = 0; i < sizeof eval.scratch; ++i) ASSERT_EQ(bytes[i], 0xab) << i;
    EXPECT_EQ(eval.pawnTable->entries[1].key, 0u);
  }
}

// A third queen lifts the phase to 74: the end half is weighted -10, unclamped.
TEST(Evaluate, PhaseAboveSixtyFourGivesTheEndgameANegativeWeight) {
  auto pos = positionFrom("rnbqkbnr/pppppppp/8/8/8/3Q4/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  ASSERT_EQ(pos->matUnits[WHITE] + pos->matUnits[BLACK], 74);
  Evaluator eval;
  EXPECT_EQ(eval(*pos), (pos->psqMid * 74 + pos->psqEnd * -10) / 64 + 20);
}

class EvalTerms : public IsolatedWeights {};

// The lazy exit needs the balance strictly above the margin (304 for one
// knight). With all weights 0 but one king square, the balance is set exactly.
TEST_F(EvalTerms, LazyExitNeedsABalanceAboveTheMargin) {
  struct Case {
    int kingWeight;
    bool lazy;
  };
  for (const Case c : {Case{-12, false}, Case{-10, true}}) {
    std::vector<int32_t> mid(64, 0);
    mid[60] = c.kingWeight;
    useOnly({{"Mid_King", mid}});
    auto pos = positionFrom("k7/8/8/8/8/8/8/N3K3 w - - 0 1");  // (310 + w + 310) / 2 against 304
    Evaluator eval;
    std::memset(&eval.scratch, 0xab, sizeof eval.scratch);
    eval(*pos);
    EXPECT_EQ(eval.scratch.attacks[WHITE] == 0xababababababababULL, c.lazy) << c.kingWeight;
  }
}

// Five pieces hit the black king zone; the king-zone term reads index 3.
TEST_F(EvalTerms, FiveKingZoneAttackersUseTheLastEntry) {
  useOnly({{"Mid_AttackKingZone", {1, 10, 100, 1000}},
           {"End_AttackKingZone", {1, 10, 100, 1000}},
           {"KingDangerInit", {-10000}}});
  auto pos = positionFrom("rqb3k1/pp3p2/nn6/3BN1NQ/8/5R2/P5PP/6K1 w - - 0 1");
  Evaluator eval;
  EXPECT_EQ(eval(*pos), 1000 - 1 + 20);
  EXPECT_EQ(eval.scratch.kingAttackers[WHITE], 5);
  EXPECT_EQ(eval.scratch.kingAttackers[BLACK], 0);
  EXPECT_EQ(eval.scratch.kingAttackWeight[WHITE], 6 + 16 + 16 + 10 + 8);
}

TEST_F(EvalTerms, RookMobilityAndTrappedRooks) {
  std::vector<int32_t> mobility(15);
  for (int i = 0; i < 15; ++i) mobility[size_t(i)] = 100 * i;
  useOnly({{"Mid_RookTrapped", {1}}, {"End_RookMobility", mobility}});
  struct Case {
    const char* fen;
    int trapped;
    int mobility;
  };
  const Case cases[] = {
      {"k7/8/8/8/8/8/7P/6KR w - - 0 1", 1, 0},    {"k7/8/8/8/8/8/7P/4K2R w - - 0 1", 1, 2},
      {"k7/8/8/8/8/8/7P/3K3R w - - 0 1", 1, 3},   {"k7/8/8/8/8/8/7P/2K4R w - - 0 1", 0, 4},
      {"k7/8/8/8/8/8/4n2P/2K4R w - - 0 1", 1, 3},  // g1 is covered by the knight
      {"k7/8/8/8/8/8/6pP/2K4R w - - 0 1", 1, 3},   // and here by a pawn
      {"k7/8/1b6/8/8/8/7P/2K4R w - - 0 1", 1, 3},  // and here by a bishop
      {"k7/8/8/8/8/8/7P/2K3nR w - - 0 1", 1, 0},   // a capture is not mobility
  };
  for (const Case& c : cases) {
    PreparedEval e(c.fen);
    EXPECT_EQ(e.rooks[WHITE], (ScorePair{c.trapped, 100 * c.mobility})) << c.fen;
  }
}

TEST_F(EvalTerms, ConnectedRooksAndOpenFiles) {
  useOnly({{"Mid_ConnectedRooks", {1}}, {"End_RookOpen", {1}}});
  struct Case {
    const char* fen;
    ScorePair expected;  // {connected, open}
  };
  const Case cases[] = {
      {"k7/8/3p4/8/3R4/8/8/3R2K1 w - - 0 1", {2, 2}},  // enemy pawns leave the file open
      {"k7/8/8/8/3R4/8/3N4/3R2K1 w - - 0 1", {0, 2}},
      {"k7/8/8/8/3R4/3P4/8/3R2K1 w - - 0 1", {0, 0}},
      {"1k6/8/8/8/8/8/8/R5RK w - - 0 1", {2, 2}},
  };
  for (const Case& c : cases) {
    PreparedEval e(c.fen);
    EXPECT_EQ(e.rooks[WHITE], c.expected) << c.fen;
  }
}

TEST_F(EvalTerms, SeventhRankNeedsAPawnThereOrTheKingBehind) {
  useOnly({{"Mid_Rook7th", {1}}, {"End_Queen7th", {1}}});
  struct Case {
    const char* fen;
    Color colour;
    int rook;
    int queen;
  };
  const Case cases[] = {
      {"4k3/R7/8/8/8/8/8/4K3 w - - 0 1", WHITE, 1, 0},   {"8/R2nk3/8/8/8/8/8/4K3 w - - 0 1", WHITE, 0, 0},
      {"8/R2nkp2/8/8/8/8/8/4K3 w - - 0 1", WHITE, 1, 0}, {"4k3/8/R7/8/8/8/8/4K3 w - - 0 1", WHITE, 0, 0},
      {"4k3/8/8/8/8/8/r7/4K3 w - - 0 1", BLACK, 1, 0},   {"4k3/8/8/8/8/4K3/r7/8 w - - 0 1", BLACK, 0, 0},
      {"4k3/Q7/8/8/8/8/8/4K3 w - - 0 1", WHITE, 0, 1},
  };
  for (const Case& c : cases) {
    PreparedEval e(c.fen);
    EXPECT_EQ(e.rooks[c.colour].mid, c.rook) << c.fen;
    EXPECT_EQ(e.queens[c.colour].end, c.queen) << c.fen;
  }
}

TEST_F(EvalTerms, KnightForkOfTwoRooks) {
  useOnly({{"Mid_AttackStronger", {1}}, {"End_AttackCenter", {1}}});
  PreparedEval white("k7/8/8/2r1r3/8/3N4/8/K7 w - - 0 1");
  EXPECT_EQ(white.knights[WHITE], (ScorePair{2, 1}));  // e5 is a white centre square
  EXPECT_EQ(white.scratch.minorOnRook[WHITE], 2);
  PreparedEval black("k7/8/3n4/8/2R1R3/8/8/K7 w - - 0 1");
  EXPECT_EQ(black.knights[BLACK], (ScorePair{2, 1}));  // e4 is a black centre square, c4 is not
  EXPECT_EQ(black.scratch.minorOnRook[BLACK], 2);
}

// d5 hits the knight on c6 and the rook on e6 (a white centre square, not a
// black one); no piece attacks a stronger one. Mid 2 x 64, end 1 x 64,
// blended at phase 16.
TEST_F(EvalTerms, PawnAttacksOnPieces) {
  useOnly({{"Mid_AttackStronger", {64}}, {"End_AttackCenter", {64}}});
  Evaluator eval;
  EXPECT_EQ(eval(*positionFrom("k7/2p4R/2n1r3/3P4/8/8/8/K6N w - - 0 1")), (128 * 16 + 64 * 48) / 64 + 20);
  // The mirror image, Black to move: e3 is a black centre square.
  EXPECT_EQ(eval(*positionFrom("k6n/8/8/8/3p4/2N1R3/2P4r/K7 b - - 0 1")), (128 * 16 + 64 * 48) / 64 + 20);
}

// White's king is scored before Black's king attacks are registered: with
// the kings two squares apart, d5, e5 and f5 are weak squares for Black's
// king (White's king hits them) but not for White's. Black's danger 150
// costs it {31, 7}; at phase 0 White gains 7 besides the tempo.
TEST_F(EvalTerms, WhiteKingIsScoredBeforeBlackKingAttacks) {
  useOnly({{"KingDangerWeakSquares", {50}}});
  Evaluator eval;
  EXPECT_EQ(eval(*positionFrom("8/8/4k3/8/4K3/8/8/8 w - - 0 1")), 7 + 20);
  EXPECT_EQ(eval(*positionFrom("8/8/4k3/8/4K3/8/8/8 b - - 0 1")), -7 + 20);
}

TEST_F(EvalTerms, KnightMobilityAvoidsPawnAttacksAndOccupiedSquares) {
  useOnly({{"Mid_KnightMobility", {0, 1, 2, 3, 4, 5, 6, 7, 8}}});
  // Of e4's eight squares: d6, f6 are hit by the e7 pawn, c3 and g5 occupied.
  PreparedEval e("k7/4p3/8/6p1/4N3/2P5/8/K7 w - - 0 1");
  EXPECT_EQ(e.knights[WHITE], (ScorePair{4, 0}));
}

TEST_F(EvalTerms, OutpostsForKnightsAndBishops) {
  useOnly({{"Mid_KnightStrong", {1}}, {"End_KnightForpost", {1}}, {"Mid_BishopStrong", {100}}});
  struct Case {
    const char* fen;
    ScorePair knights;
    ScorePair bishops;
  };
  const Case cases[] = {
      {"k7/8/8/3N4/4P3/8/8/K7 w - - 0 1", {1, 0}, {0, 0}},
      {"k7/8/8/3N4/4P3/8/3N4/K7 w - - 0 1", {1, 1}, {0, 0}},    // a knight behind on an open file
      {"k7/2p5/8/3N4/4P3/8/3N4/K7 w - - 0 1", {0, 0}, {0, 0}},  // c7 can still chase it
      {"k7/8/8/3N4/4P3/3P4/3N4/K7 w - - 0 1", {1, 0}, {0, 0}},  // own pawn on the file
      {"7k/8/8/3B4/4P3/8/8/K7 w - - 0 1", {0, 0}, {100, 0}},
  };
  for (const Case& c : cases) {
    PreparedEval e(c.fen);
    EXPECT_EQ(e.knights[WHITE], c.knights) << c.fen;
    EXPECT_EQ(e.bishops[WHITE], c.bishops) << c.fen;
  }
}

TEST(EvalPiecePairs, CountsOnly) {
  struct Case {
    const char* fen;
    ScorePair expected;
  };
  const Case cases[] = {
      {"k7/8/8/8/8/8/8/KN6 w - - 0 1", {0, 0}},
      {"k7/8/8/8/8/8/8/KNN5 w - - 0 1", KnightsPair},
      {"k7/8/8/8/8/8/8/KB1B4 w - - 0 1", BishopsPair},  // same-coloured bishops still count
      {"k7/8/8/8/8/8/8/KRR5 w - - 0 1", RooksPair},
      {"k7/8/8/8/8/8/8/KNQ5 w - - 0 1", KnightAndQueen},
      {"k7/8/8/8/8/8/8/KBR5 w - - 0 1", BishopAndRook},
      {"2k5/8/8/8/8/8/8/KNNBBRRQ w - - 0 1", KnightsPair + BishopsPair + RooksPair + KnightAndQueen + BishopAndRook},
  };
  for (const Case& c : cases) EXPECT_EQ(evalPiecePairs(WHITE, *positionFrom(c.fen)), c.expected) << c.fen;
}

struct ThreatCase {
  const char* fen;
  Color colour;
  const char* param;
  int count;
};

TEST_F(EvalTerms, ThreatCounts) {
  const ThreatCase cases[] = {
      // An undefended knight attacked by a bishop: hanging once, minor on minor once.
      {"k7/8/4n3/8/2B5/8/8/6K1 w - - 0 1", WHITE, "Mid_HangingPiece", 1},
      {"k7/8/4n3/8/2B5/8/8/6K1 w - - 0 1", WHITE, "Mid_MinorAttacksOnMinors", 1},
      {"k7/5p2/4n3/8/2B5/8/8/6K1 w - - 0 1", WHITE, "Mid_HangingPiece", 0},
      {"k7/5p2/4n3/8/2B5/8/8/6K1 w - - 0 1", WHITE, "Mid_MinorAttacksOnMinors", 1},
      // Weak pawns: attacked and undefended, or out-numbered without a pawn
      // defender; never when an enemy pawn attacks it.
      {"k7/8/8/8/4n3/8/3P4/6K1 w - - 0 1", WHITE, "Mid_WeakPawn", 1},
      {"k7/8/8/8/4n3/8/3P4/3K4 w - - 0 1", WHITE, "Mid_WeakPawn", 0},
      {"k7/8/8/8/1b2n3/8/3P4/3K4 w - - 0 1", WHITE, "Mid_WeakPawn", 1},
      {"k7/8/8/8/8/2p5/3P4/6K1 w - - 0 1", WHITE, "Mid_WeakPawn", 0},
      // Restricted: squares both sides attack where the enemy is not strong.
      {"1r5k/8/8/8/8/8/8/R6K w - - 0 1", WHITE, "Mid_RestrictedPiece", 2},
      {"1r5k/8/8/8/8/8/8/R6K w - - 0 1", BLACK, "Mid_RestrictedPiece", 2},
      {"1r5k/8/8/8/8/8/2p5/R6K w - - 0 1", WHITE, "Mid_RestrictedPiece", 1},
      // d5 is hit twice by Black and once by White; d1 once by each.
      {"3r3k/4n3/8/8/8/2N5/8/7K w - - 0 1", WHITE, "Mid_RestrictedPiece", 1},
      {"3r3k/4n3/8/8/8/2N5/8/7K w - - 0 1", BLACK, "Mid_RestrictedPiece", 2},
      // Safe pawn threats: from pawns that are defended or not attacked.
      {"k7/8/8/8/3n4/4P3/8/6K1 w - - 0 1", WHITE, "Mid_SafePawnThreat", 1},
      {"k3r3/8/8/8/3n4/4P3/8/6K1 w - - 0 1", WHITE, "Mid_SafePawnThreat", 0},
      {"k3r3/8/8/8/3n4/4P3/5K2/8 w - - 0 1", WHITE, "Mid_SafePawnThreat", 1},
      // The counters of the piece terms.
      {"k7/8/8/8/3n4/8/8/K2R4 w - - 0 1", WHITE, "Mid_MajorAttacksOnMinors", 1},
      {"k7/8/8/2q5/8/3N4/8/K7 w - - 0 1", WHITE, "Mid_LesserAttacksOnQueen", 1},
      {"k7/8/8/8/8/8/1r6/B6K w - - 0 1", WHITE, "Mid_LesserAttacksOnRooks", 1},
  };
  for (const ThreatCase& c : cases) {
    useOnly({{c.param, {1}}});
    PreparedEval e(c.fen);
    evalKing(WHITE, *e.pos, e.scratch, e.entry, e.occupancy);
    evalKing(BLACK, *e.pos, e.scratch, e.entry, e.occupancy);
    EXPECT_EQ(evalThreats(c.colour, *e.pos, e.scratch), (ScorePair{c.count, 0})) << c.fen << " " << c.param;
  }
}

TEST(EvalCommand, PrintsTheEvaluationOfTheMainPosition) {
  auto main = std::make_unique<Searcher>();
  setStartPosition(main->position);
  testing::internal::CaptureStdout();
  evalCommand(*main);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "eval: 20\n");

  ASSERT_TRUE(setFen(main->position, "4k3/8/8/8/8/8/8/3QK3 b - - 0 1"));
  EvalScratch scratch{};
  const int expected = evaluate(scratch, main->position, main->pawnTable);
  testing::internal::CaptureStdout();
  evalCommand(*main);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "eval: " + std::to_string(expected) + "\n");
  EXPECT_LT(expected, 0);
}

}  // namespace
