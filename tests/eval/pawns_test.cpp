#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "eval/pawns.h"
#include "eval_support.h"

namespace {

struct StructureCase {
  const char* fen;
  Color colour;
  const char* passed;
  const char* doubled;
  const char* isolated;
  const char* backward;  // of the given colour
};

void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.fen; }

class PawnStructure : public testing::TestWithParam<StructureCase> {};

TEST_P(PawnStructure, ClassifiesEveryPawn) {
  const StructureCase& c = GetParam();
  auto pos = positionFrom(c.fen);
  PawnEntry entry{};
  buildPawnEntry(entry, *pos);
  const Bitboard own = pos->pieceBB[PAWN | c.colour];
  EXPECT_EQ(entry.key, pos->pawnKey);
  EXPECT_EQ(entry.passed[c.colour], squares(c.passed));
  EXPECT_EQ(entry.doubled[c.colour], squares(c.doubled));
  EXPECT_EQ(entry.isolated[c.colour], squares(c.isolated));
  EXPECT_EQ(entry.backward & own, squares(c.backward));
}

const StructureCase StructureCases[] = {
    // A pawn level on a neighbouring file does not stop a passer; one ahead does.
    {"k7/8/8/3pP3/8/8/8/K7 w - - 0 1", WHITE, "e5", "", "e5", ""},
    {"k7/8/3p4/4P3/8/8/8/K7 w - - 0 1", WHITE, "", "", "e5", ""},
    // Doubled pawns can both be passed; the rearmost is not doubled.
    {"k7/8/8/8/4P3/8/4P3/K7 w - - 0 1", WHITE, "e4 e2", "e4", "e4 e2", ""},
    {"k7/8/8/8/4P3/8/3PP3/K7 w - - 0 1", WHITE, "e4 e2 d2", "e4", "", ""},
    // Backward: every neighbouring pawn is further up the board.
    {"k7/8/8/8/3P4/8/2P1P3/K7 w - - 0 1", WHITE, "d4 c2 e2", "", "", "c2 e2"},
    {"k7/8/8/8/2P1P3/3P4/8/K7 w - - 0 1", WHITE, "c4 e4 d3", "", "", "d3"},
    // Edge files read the guard slots as empty files.
    {"k7/8/8/8/8/8/P7/K7 w - - 0 1", WHITE, "a2", "", "a2", ""},
    {"k7/8/8/8/8/1P6/P7/K7 w - - 0 1", WHITE, "a2 b3", "", "", "a2"},
    {"k7/8/8/8/8/8/P1P5/K7 w - - 0 1", WHITE, "a2 c2", "", "a2 c2", ""},
    {"k7/p7/8/8/8/8/8/K7 w - - 0 1", BLACK, "a7", "", "a7", ""},
    {"k7/7p/6p1/8/8/8/8/K7 w - - 0 1", BLACK, "h7 g6", "", "", "h7"},
    // Black mirrors White: d6 is stopped by the white pawn on e5 ahead of it.
    {"k7/8/3p4/4P3/8/8/8/K7 w - - 0 1", BLACK, "", "", "d6", ""},
    {"k7/8/8/3pP3/8/8/8/K7 w - - 0 1", BLACK, "d5", "", "d5", ""},
    {"k7/3p4/8/3p4/8/8/8/K7 w - - 0 1", BLACK, "d7 d5", "d5", "d7 d5", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, PawnStructure, testing::ValuesIn(StructureCases));

TEST(PawnEntry, RearmostRowsAndGuards) {
  auto pos = positionFrom("k7/p7/p7/8/8/3P4/3P4/K7 w - - 0 1");
  PawnEntry entry{};
  buildPawnEntry(entry, *pos);
  EXPECT_EQ(entry.rearmost[0][WHITE], 0);
  EXPECT_EQ(entry.rearmost[0][BLACK], 7);
  EXPECT_EQ(entry.rearmost[9][WHITE], 0);
  EXPECT_EQ(entry.rearmost[9][BLACK], 7);
  EXPECT_EQ(entry.rearmost[1][BLACK], 1);  // a7 behind a6
  EXPECT_EQ(entry.rearmost[4][WHITE], 6);  // d2 behind d3
  EXPECT_EQ(entry.rearmost[4][BLACK], 7);
}

// Outposts: squares a side's pawns attack that no enemy pawn can ever attack.
TEST(PawnEntry, OutpostsExcludeSquaresEnemyPawnsCanReach) {
  auto open = positionFrom("k7/8/8/8/4P3/8/8/K7 w - - 0 1");
  PawnEntry entry{};
  buildPawnEntry(entry, *open);
  EXPECT_EQ(entry.outposts[WHITE], squares("d5 f5"));

  // A black pawn on c7 can still reach d6 and attack d5.
  auto guarded = positionFrom("k7/2p5/8/8/4P3/8/8/K7 w - - 0 1");
  buildPawnEntry(entry, *guarded);
  EXPECT_EQ(entry.outposts[WHITE], squares("f5"));
  EXPECT_EQ(entry.outposts[BLACK], squares("b6"));  // d6 is reachable by e4-e5
}

TEST(PawnTable, PawnlessSlotIsBuiltOnceAndStays) {
  auto table = std::make_unique<PawnTable>();
  auto pos = positionFrom("k7/8/8/8/8/8/8/K6R w - - 0 1");
  ASSERT_EQ(pos->pawnKey, 1u);
  PawnEntry& slot = table->entries[1];
  EXPECT_EQ(slot.key, 0u);
  PawnEntry& first = probePawnTable(*table, *pos);
  EXPECT_EQ(&first, &slot);
  EXPECT_EQ(first.key, 1u);
  EXPECT_EQ(first.passed[WHITE] | first.passed[BLACK] | first.outposts[WHITE] | first.outposts[BLACK], 0u);
  EXPECT_EQ(first.rearmost[3][WHITE], 0);
  EXPECT_EQ(first.rearmost[3][BLACK], 7);
  // A hit returns the slot without rebuilding it.
  first.doubled[WHITE] = 0xf00d;
  EXPECT_EQ(probePawnTable(*table, *pos).doubled[WHITE], 0xf00dU);
}

// An untouched slot holds key 0, so a structure whose key is 0 must not be
// read from it: such a structure is built on every probe.
TEST(PawnTable, KeyZeroIsNeverTakenForAHit) {
  auto table = std::make_unique<PawnTable>();
  auto pos = positionFrom("k7/8/8/8/8/8/P7/K7 w - - 0 1");
  pos->pawnKey = 0;
  EXPECT_EQ(probePawnTable(*table, *pos).passed[WHITE], squares("a2"));
  table->entries[0].passed[WHITE] = 0;
  EXPECT_EQ(probePawnTable(*table, *pos).passed[WHITE], squares("a2"));
}

TEST(PawnTable, CollisionReplacesTheOlderStructure) {
  auto table = std::make_unique<PawnTable>();
  auto pos = positionFrom("k7/8/8/8/8/8/P7/K7 w - - 0 1");
  PawnEntry& slot = probePawnTable(*table, *pos);
  slot.key ^= 1u << 20;  // same slot, different structure
  PawnEntry& again = probePawnTable(*table, *pos);
  EXPECT_EQ(&again, &slot);
  EXPECT_EQ(again.key, pos->pawnKey);
  EXPECT_EQ(again.passed[WHITE], squares("a2"));
}

class PawnTerms : public IsolatedWeights {};

struct PasserCase {
  const char* fen;
  int blocked;    // PawnPassedBlocked count
  int free;       // PawnPassedFree count
  int connected;  // PawnConnectedFree count
};

TEST_F(PawnTerms, PassedPawnBlockersAndConnections) {
  useOnly({{"Mid_PawnPassedBlocked", {1}}, {"End_PawnPassedFree", {1}}, {"Mid_PawnConnectedFree", {100}}});
  const PasserCase cases[] = {
      {"k7/8/8/4P3/8/8/8/K7 w - - 0 1", 0, 1, 0},
      {"k7/8/4n3/4P3/8/8/8/K7 w - - 0 1", 1, 0, 0},  // any piece on the stop square
      {"k7/8/4N3/4P3/8/8/8/K7 w - - 0 1", 1, 0, 0},
      {"k3n3/8/8/4P3/8/8/8/K7 w - - 0 1", 0, 0, 0},  // the path, not the stop square, is held
      {"k7/8/8/4P3/3P4/8/8/K7 w - - 0 1", 0, 2, 200},
      {"k7/8/4n3/4P3/3P4/8/8/K7 w - - 0 1", 1, 1, 200},  // connection ignores blockers
      {"k7/8/8/4P3/8/3P4/8/K7 w - - 0 1", 0, 2, 0},      // two ranks apart
      {"k7/8/8/2p1P3/3P4/8/8/K7 w - - 0 1", 0, 1, 0},    // d4 is no passer
  };
  for (const PasserCase& c : cases) {
    PreparedEval e(c.fen);
    EXPECT_EQ(e.pawns[WHITE], (ScorePair{c.blocked + c.connected, c.free})) << c.fen;
  }
}

TEST_F(PawnTerms, KingDistanceToTheStopSquare) {
  useOnly({{"Mid_KingPassedDist", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
           {"End_KingPassedDist", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}}});
  // Stop square e6: the black king on a8 is floor(sqrt(16 + 4)) = 4 away, the
  // white king on e1 5 away.
  PreparedEval e("k7/8/8/4P3/8/8/8/4K3 w - - 0 1");
  EXPECT_EQ(e.pawns[WHITE], (ScorePair{4 - 5, 40 - 50}));
}

TEST_F(PawnTerms, DoubledIsolatedBackwardBlockedAndFenced) {
  useOnly({{"Mid_PawnDoubled", {1}},
           {"End_PawnIsolated", {1}},
           {"Mid_PawnDoubledIsolated", {100}},
           {"End_PawnBackwards", {100}},
           {"Mid_PawnBlocked", {10000}},
           {"End_PawnFence", {10000}}});
  struct Case {
    const char* fen;
    Color colour;
    ScorePair expected;
  };
  const Case cases[] = {
      // e2 and e4 isolated, e4 doubled and so also doubled-isolated.
      {"k7/8/8/8/4P3/8/4P3/K7 w - - 0 1", WHITE, {1 + 100, 2}},
      // d3 backward; c4 and e4 blocked by black pawns (fenced), d3 free.
      {"k7/8/8/2p1p3/2P1P3/3P4/8/K7 w - - 0 1", WHITE, {20000, 100 + 20000}},
      // A piece that is not a pawn blocks without fencing.
      {"k7/8/8/8/4n3/4P3/8/K7 w - - 0 1", WHITE, {10000, 1}},
      {"k7/8/8/8/4n3/4P3/8/K7 w - - 0 1", BLACK, {0, 0}},
      {"k7/4p3/4N3/8/8/8/8/K7 w - - 0 1", BLACK, {10000, 1}},
  };
  for (const Case& c : cases) {
    PreparedEval e(c.fen);
    EXPECT_EQ(e.pawns[c.colour], c.expected) << c.fen << " colour " << c.colour;
  }
}

TEST_F(PawnTerms, PawnsOnTheLoneBishopsColour) {
  useOnly({{"Mid_PawnOnBiColor", {1}}});
  struct Case {
    const char* fen;
    int count;
  };
  // Light squares are those with row + file even: a8, h1, c2, e2, b3 ...
  const Case cases[] = {
      {"k7/8/8/8/8/1P6/2P1P3/K4B2 w - - 0 1", 3},    // f1 light: b3, c2, e2 all light
      {"k7/8/8/8/8/1P6/2P1P3/K1B5 w - - 0 1", 0},    // c1 dark
      {"k7/8/8/8/8/1PP5/2P1P3/K1B5 w - - 0 1", 1},   // c3 dark
      {"k7/8/8/8/8/1P6/2P1P3/K1B2B2 w - - 0 1", 0},  // two bishops: nothing
      {"k7/8/8/8/8/1P6/2P1P3/K7 w - - 0 1", 0},      // none: nothing
  };
  for (const Case& c : cases) {
    PreparedEval e(c.fen);
    EXPECT_EQ(e.pawns[WHITE], (ScorePair{c.count, 0})) << c.fen;
  }
}

TEST(PawnAttackSet, RegisteredInTheScratch) {
  auto pos = positionFrom("k7/8/8/8/8/8/P6P/K7 w - - 0 1");
  EvalScratch scratch{};
  PawnEntry entry{};
  buildPawnEntry(entry, *pos);
  evalPawns(WHITE, *pos, scratch, entry, pos->colourBB[WHITE] | pos->colourBB[BLACK]);
  EXPECT_EQ(scratch.attacks[PAWN | WHITE], squares("b3 g3"));
  EXPECT_EQ(scratch.attacks[WHITE], squares("b3 g3"));
  EXPECT_EQ(pawnAttackSet(BLACK, squares("a7 h7 d2")), squares("b6 g6 c1 e1"));
}

}  // namespace
