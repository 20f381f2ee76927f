#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "board/tokens.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "eval_support.h"

namespace {

class WeightsTest : public IsolatedWeights {};

int32_t entry(const char* name, int i) { return Weights[size_t(WeightParams[findParam(name)].offset + i)]; }

// Offsets of every Mid_ (or single) parameter in vector order; each End_
// follows its Mid_ at the offset plus the count.
TEST_F(WeightsTest, OffsetsFollowTheParameterTable) {
  const int32_t mids[] = {0,    128,  256,  384,  512,  640,  768,  896,  1024, 1152, 1280, 1408, 1536,
                          1664, 1792, 1920, 2048, 2050, 2178, 2306, 2326, 2328, 2456, 2484, 2502, 2522,
                          2524, 2554, 2610, 2612, 2614, 2634, 2636, 2656, 2676, 2696, 2716, 2724, 2726,
                          2728, 2730, 2732, 2734, 2736, 2738, 2740, 2742, 2744, 2746, 2748, 2750, 2752};
  int p = 0;
  for (int32_t offset : mids) {
    ASSERT_EQ(WeightParams[p].offset, offset) << WeightParams[p].name;
    ASSERT_EQ(WeightParams[p + 1].offset, offset + WeightParams[p].count) << WeightParams[p + 1].name;
    ASSERT_EQ(WeightParams[p].count, WeightParams[p + 1].count) << WeightParams[p].name;
    p += 2;
  }
  for (int k = 0; k < 7; ++k) EXPECT_EQ(WeightParams[p + k].offset, 2754 + k) << WeightParams[p + k].name;
  EXPECT_STREQ(WeightParams[p].name, "KingDangerInit");
  EXPECT_STREQ(WeightParams[p + 6].name, "KingDangerNoEnemyQueen");
  EXPECT_EQ(WeightParams[p + 7].offset, 2761);
  EXPECT_STREQ(WeightParams[PARAM_COUNT - 1].name, "End_SafePawnThreat");
  EXPECT_EQ(WeightParams[PARAM_COUNT - 1].offset, 2768);
}

TEST_F(WeightsTest, DefaultsHoldTheGivenValues) {
  EXPECT_EQ(Weights.size(), size_t(WEIGHT_COUNT));
  EXPECT_EQ(Weights[2754], 0);
  EXPECT_EQ(Weights[2755], 43);
  EXPECT_EQ(Weights[2760], -101);
  EXPECT_EQ(Weights[2048], -3);
  EXPECT_EQ(Weights[2049], -6);

  struct Row {
    const char* name;
    int first;
    std::vector<int32_t> values;
  };
  const Row rows[] = {
      {"Mid_Pawn", 8, {72, 5, 39, 174, 129, 135, 84, -43}},
      {"End_Pawn", 8, {155, 177, 152, 117, 113, 114, 153, 133}},
      {"End_Pawn", 16, {79, 113, 88, 65, 44, 49, 76, 78}},
      {"Mid_Pawn", 0, {4, 0, 0, 0, 0, 0, 0, 0}},
      {"Mid_Pawn", 56, {0, 0, 0, 0, 0, 0, 0, 0}},
      {"Mid_King", 56, {-11, 18, 4, -64, -18, -50, -1, 11}},
      {"End_King", 24, {-2, 18, 36, 45, 44, 40, 33, 9}},
      {"End_King", 0, {-123}},
      {"End_King", 60, {-14}},
      {"Mid_Knight", 0, {-184}},
      {"Mid_Knight", 7, {-113}},
      {"End_Rook", 0, {40, 39, 38, 39, 39, 48, 35, 41}},
      {"Mid_PawnPassed", 8, {166, 99, 78, -38, 12, 21, 39, 256}},
      {"End_PawnPassed", 24, {52, 58, 48, 36, 39, 35, 49, 51}},
      {"End_PawnPassedBlocked", 8, {-28, -84, -61, -61, -89, -71, -103, -57}},
      {"Mid_QueenKingDist", 0, {0, 681, 94, 44, 31, 20, 16, 5, -3, -15}},
      {"End_KingPawnStorm", 0, {-7, -2, 9, 10, 18, 18, 11, 16, 35, -213}},
      {"Mid_AttackKingZone", 0, {-15, -7, 28, 109}},
      {"End_QueenMobility", 20, {11, 16, -2, 0, 10, 33, 14, 79}},
      {"Mid_Rook7th", 0, {-17}},
      {"End_Rook7th", 0, {28}},
      {"Mid_RookSafeChecksPenalty", 0, {-96}},
      {"End_KnightSafeChecksPenalty", 0, {1}},
      {"Mid_SafePawnThreat", 0, {5}},
  };
  for (const Row& row : rows)
    for (size_t i = 0; i < row.values.size(); ++i)
      EXPECT_EQ(entry(row.name, row.first + int(i)), row.values[i]) << row.name << "[" << row.first + int(i) << "]";

  // Rows that always hold 0: ranks 2 and 1 of the outpost and doubled
  // terms, ranks 7 and 4 of PawnFence, rank 7 of PawnBackwards.
  struct ZeroRows {
    const char* term;
    std::vector<int> rows;
  };
  const ZeroRows zeros[] = {{"KnightStrong", {6, 7}}, {"KnightForpost", {6, 7}},       {"BishopStrong", {6, 7}},
                            {"PawnDoubled", {6, 7}},  {"PawnDoubledIsolated", {6, 7}}, {"PawnFence", {1, 4}},
                            {"PawnBackwards", {1}}};
  for (const ZeroRows& z : zeros)
    for (const char* half : {"Mid_", "End_"})
      for (int row : z.rows)
        for (int f = 0; f < 8; ++f) {
          std::string name = std::string(half) + z.term;
          EXPECT_EQ(entry(name.c_str(), row * 8 + f), 0) << name << " row " << row;
        }
}

TEST_F(WeightsTest, ResizingToZeroAndBackClearsEveryWeight) {
  resizeWeights(0);
  resizeWeights(WEIGHT_COUNT);
  ASSERT_EQ(Weights.size(), size_t(WEIGHT_COUNT));
  for (int32_t w : Weights) ASSERT_EQ(w, 0);
}

TEST_F(WeightsTest, LineParsing) {
  struct Case {
    const char* line;
    int32_t mid;
    int32_t end;
  };
  // Mid_RookOpen and End_RookOpen default to 26 and 8.
  const Case cases[] = {
      {"mid_RookOpen 30", 26, 8},     // names are case-sensitive
      {"Mid_RookOpen", 26, 8},        // no value: nothing changes
      {"Mid_RookOpen  30", 30, 8},    // runs of spaces separate like one
      {"Mid_RookOpen 30 31", 30, 8},  // values past the count are ignored
      {"Mid_RookOpen +7", 7, 8},      // optional sign
      {"Mid_RookOpen -12", -12, 8},
      {"Mid_RookOpen 12a", 12, 8},  // digits up to the first other character
      {"Mid_RookOpen x", 0, 8},     // no leading digits reads as 0
      {"Mid_RookOpen\t30", 26, 8},  // a tab is part of the name token
      {"Mid_RookOpe 30", 26, 8},    // a prefix is not the name
      {"Mid_RookOpenX 30", 26, 8},
      {" End_RookOpen 5 ", 26, 5},  // leading and trailing spaces
      {"", 26, 8},
  };
  for (const Case& c : cases) {
    loadDefaultWeights();
    applyWeightLine(c.line);
    EXPECT_EQ(entry("Mid_RookOpen", 0), c.mid) << '"' << c.line << '"';
    EXPECT_EQ(entry("End_RookOpen", 0), c.end) << '"' << c.line << '"';
  }
}

TEST_F(WeightsTest, ShortLineSetsOnlyTheValuesItHolds) {
  applyWeightLine("Mid_KnightKingDist 5 6");
  EXPECT_EQ(entry("Mid_KnightKingDist", 0), 5);
  EXPECT_EQ(entry("Mid_KnightKingDist", 1), 6);
  EXPECT_EQ(entry("Mid_KnightKingDist", 2), 36);
  EXPECT_EQ(entry("Mid_KnightKingDist", 9), -29);
}

TEST_F(WeightsTest, LineIsIgnoredWhenTheVectorIsTooShort) {
  resizeWeights(100);
  applyWeightLine("End_SafePawnThreat 9");
  EXPECT_EQ(Weights.size(), size_t(100));
}

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string tempPath(const char* stem) { return testing::TempDir() + stem + std::to_string(getpid()) + ".txt"; }

TEST_F(WeightsTest, WrittenLinesReadBackAsDefaults) {
  const std::string path = tempPath("tavrik-weights-");
  writeWeights(Weights, path);
  std::vector<std::string> lines = readLines(path);
  std::remove(path.c_str());

  ASSERT_EQ(lines.size(), size_t(PARAM_COUNT));
  EXPECT_EQ(lines.front().rfind("\"Mid_Pawn ", 0), 0u);
  EXPECT_EQ(lines.back().rfind("\"End_SafePawnThreat ", 0), 0u);
  EXPECT_EQ(lines[size_t(findParam("KingDangerInit"))], "\"KingDangerInit 0\",");
  EXPECT_EQ(splitTokens(lines[0], ' ').size(), 65u);

  const std::vector<int32_t> defaults = Weights;
  resizeWeights(0);
  resizeWeights(WEIGHT_COUNT);
  for (const std::string& line : lines) {
    ASSERT_GE(line.size(), 3u);
    ASSERT_EQ(line.front(), '"');
    ASSERT_EQ(line.substr(line.size() - 2), "\",");
    applyWeightLine(line.substr(1, line.size() - 3));
  }
  EXPECT_EQ(Weights, defaults);
}

// The vector given is written, not the global one.
TEST_F(WeightsTest, WritesTheGivenVector) {
  std::vector<int32_t> weights(WEIGHT_COUNT, 0);
  weights[2760] = -7;
  const std::string path = tempPath("tavrik-given-");
  writeWeights(weights, path);
  std::vector<std::string> lines = readLines(path);
  std::remove(path.c_str());
  ASSERT_EQ(lines.size(), size_t(PARAM_COUNT));
  EXPECT_EQ(lines[size_t(findParam("KingDangerNoEnemyQueen"))], "\"KingDangerNoEnemyQueen -7\",");
  std::string zeroPawns = "\"Mid_Pawn";
  for (int i = 0; i < 64; ++i) zeroPawns += " 0";
  EXPECT_EQ(lines[0], zeroPawns + "\",");
}

TEST_F(WeightsTest, UnopenableFileIsSilentlySkipped) {
  const std::string path = testing::TempDir() + "no-such-dir-" + std::to_string(getpid()) + "/weights.txt";
  writeWeights(Weights, path);
  EXPECT_FALSE(std::ifstream(path).good());
}

// Every evaluation table, for checks that cover them all.
struct TableRef {
  const ScorePair* pairs;
  int count;
};

std::vector<TableRef> allTermTables() {
  return {{PawnPassed, 64},
          {PawnPassedBlocked, 64},
          {PawnPassedFree, 64},
          {PawnConnectedFree, 64},
          {PawnDoubled, 64},
          {PawnIsolated, 64},
          {PawnDoubledIsolated, 64},
          {PawnBlocked, 64},
          {PawnFence, 64},
          {PawnBackwards, 64},
          {KnightStrong, 64},
          {KnightForpost, 64},
          {BishopStrong, 64},
          {KnightKingDist, 10},
          {BishopKingDist, 10},
          {RookKingDist, 10},
          {QueenKingDist, 10},
          {KingPassedDist, 10},
          {KnightMobility, 9},
          {BishopMobility, 14},
          {RookMobility, 15},
          {QueenMobility, 28},
          {KingPawnShield, 10},
          {KingPawnStorm, 10},
          {AttackKingZone, 4},
          {&PawnOnBiColor, 1},
          {&KnightAndQueen, 1},
          {&BishopAndRook, 1},
          {&RookOpen, 1},
          {&Rook7th, 1},
          {&Queen7th, 1},
          {&AttackStronger, 1},
          {&AttackCenter, 1},
          {&ConnectedRooks, 1},
          {&BishopsPair, 1},
          {&RooksPair, 1},
          {&KnightsPair, 1},
          {&QueenSafeChecksPenalty, 1},
          {&RookSafeChecksPenalty, 1},
          {&BishopSafeChecksPenalty, 1},
          {&KnightSafeChecksPenalty, 1},
          {&LesserAttacksOnRooks, 1},
          {&LesserAttacksOnQueen, 1},
          {&MajorAttacksOnMinors, 1},
          {&MinorAttacksOnMinors, 1},
          {&RookTrapped, 1},
          {&HangingPiece, 1},
          {&WeakPawn, 1},
          {&RestrictedPiece, 1},
          {&SafePawnThreat, 1}};
}

std::vector<int32_t> snapshotTables() {
  std::vector<int32_t> out;
  for (int code = 0; code < PIECE_CODES; ++code)
    for (Square s = 0; s < 64; ++s) out.insert(out.end(), {Psq[code][s].mid, Psq[code][s].end});
  for (const TableRef& t : allTermTables())
    for (int i = 0; i < t.count; ++i) out.insert(out.end(), {t.pairs[i].mid, t.pairs[i].end});
  out.insert(out.end(), {KingDangerInit, KingDangerWeakSquares, KingDangerKnightChecks, KingDangerBishopChecks,
                         KingDangerRookChecks, KingDangerQueenChecks, KingDangerNoEnemyQueen});
  return out;
}

TEST_F(WeightsTest, PieceSquareTablesCarryMaterialAndMirrorBlack) {
  EXPECT_EQ(Psq[PAWN | WHITE][8], (ScorePair{172, 255}));
  EXPECT_EQ(Psq[PAWN | BLACK][48], (ScorePair{-172, -255}));
  EXPECT_EQ(Psq[PAWN | WHITE][0], (ScorePair{100, 100}));
  EXPECT_EQ(Psq[KING | WHITE][60], (ScorePair{20000 - 18, 20000 - 14}));
  EXPECT_EQ(Psq[KING | BLACK][4], (ScorePair{-(20000 - 18), -(20000 - 14)}));
  EXPECT_EQ(Psq[KNIGHT | WHITE][0], (ScorePair{310 - 184, entry("End_Knight", 0) + 310}));
  for (Square s = 0; s < 64; ++s) {
    EXPECT_EQ(Psq[NO_PIECE][s], (ScorePair{0, 0}));
    EXPECT_EQ(Psq[1][s], (ScorePair{0, 0}));
    for (Piece code = PAWN; code <= KING; code += 2)
      EXPECT_EQ(Psq[code | BLACK][s ^ 56], (ScorePair{-Psq[code][s].mid, -Psq[code][s].end})) << code << " " << s;
  }
}

TEST_F(WeightsTest, ZeroWeightsLeaveBareMaterial) {
  useOnly({});
  const int32_t value[] = {0, 0, 100, 100, 310, 310, 330, 330, 500, 500, 1000, 1000, 20000, 20000};
  for (Piece code = PAWN; code < PIECE_CODES; ++code)
    for (Square s = 0; s < 64; ++s) {
      int32_t v = code & 1 ? -value[code] : value[code];
      ASSERT_EQ(Psq[code][s], (ScorePair{v, v})) << code << " " << s;
    }
  for (const TableRef& t : allTermTables())
    for (int i = 0; i < t.count; ++i) ASSERT_EQ(t.pairs[i], (ScorePair{0, 0}));
  EXPECT_EQ(KingDangerWeakSquares, 0);
  EXPECT_EQ(KingDangerNoEnemyQueen, 0);
}

TEST_F(WeightsTest, PawnSquaresOffThePawnRanksStayZero) {
  useOnly({{"Mid_PawnPassed", {7}}, {"End_PawnPassed", {9}}, {"Mid_Pawn", {5}}, {"Mid_PawnBackwards", {3}}});
  EXPECT_EQ(PawnPassed[3], (ScorePair{0, 0}));
  EXPECT_EQ(PawnPassed[60], (ScorePair{0, 0}));
  EXPECT_EQ(PawnPassed[8], (ScorePair{7, 9}));
  EXPECT_EQ(PawnBackwards[63], (ScorePair{0, 0}));
  EXPECT_EQ(Psq[PAWN | WHITE][3], (ScorePair{100, 100}));
  EXPECT_EQ(Psq[PAWN | WHITE][55], (ScorePair{105, 100}));
  EXPECT_EQ(Psq[PAWN | BLACK][3], (ScorePair{-100, -100}));
}

TEST_F(WeightsTest, TablesFollowTheirParameters) {
  useOnly({{"Mid_KnightStrong", {0, 1, 2, 3}},
           {"End_QueenMobility", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 27}},
           {"Mid_AttackKingZone", {1, 2, 3, 4}},
           {"End_RookTrapped", {-9}},
           {"KingDangerQueenChecks", {42}}});
  EXPECT_EQ(KnightStrong[3], (ScorePair{3, 0}));
  EXPECT_EQ(QueenMobility[27], (ScorePair{0, 27}));
  EXPECT_EQ(AttackKingZone[3], (ScorePair{4, 0}));
  EXPECT_EQ(RookTrapped, (ScorePair{0, -9}));
  EXPECT_EQ(KingDangerQueenChecks, 42);
  EXPECT_EQ(KingDangerRookChecks, 0);
}

TEST_F(WeightsTest, RebuildIsRepeatable) {
  buildEvalTables(Weights);
  std::vector<int32_t> first = snapshotTables();
  std::vector<int32_t> copy = Weights;
  buildEvalTables(copy);
  EXPECT_EQ(snapshotTables(), first);
}

// A vector shorter than the parameters is installed and read as zeros past
// its end instead of being read out of bounds.
TEST_F(WeightsTest, ShortVectorReadsAsZeroPastItsEnd) {
  std::vector<int32_t> shortVector(Weights.begin(), Weights.begin() + 200);
  buildEvalTables(shortVector);
  EXPECT_EQ(Weights.size(), 200u);
  EXPECT_EQ(Psq[PAWN | WHITE][8], (ScorePair{172, 255}));
  EXPECT_EQ(Psq[KING | WHITE][60], (ScorePair{20000, 20000}));
  EXPECT_EQ(KingDangerWeakSquares, 0);
}

}  // namespace
