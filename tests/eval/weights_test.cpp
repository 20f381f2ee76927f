#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "board/tokens.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "eval_support.h"
#include "support/weight_index.h"

namespace {

class WeightsTest : public IsolatedWeights {};

int32_t entry(const std::string& name, int i) { return Weights.at(size_t(weightIndex(name, i))); }

// The layout the weight vector is designed with, in vector order: each term
// with its count and the offset of its Mid_ half, whose End_ half follows at
// the offset plus the count, or a single king-danger number; then the total,
// and the values at the offsets the design names. This is the one test that
// knows offsets: a row added to the list fails it, and only it.
TEST_F(WeightsTest, ListHasTheDesignedLayout) {
  struct Row {
    const char* term;
    int count;
    int offset;
  };
  const Row rows[] = {
      {"Pawn", 64, 0},
      {"Knight", 64, 128},
      {"Bishop", 64, 256},
      {"Rook", 64, 384},
      {"Queen", 64, 512},
      {"King", 64, 640},
      {"PawnPassed", 64, 768},
      {"PawnPassedBlocked", 64, 896},
      {"PawnPassedFree", 64, 1024},
      {"PawnConnectedFree", 64, 1152},
      {"PawnDoubled", 64, 1280},
      {"PawnIsolated", 64, 1408},
      {"PawnDoubledIsolated", 64, 1536},
      {"PawnBlocked", 64, 1664},
      {"PawnFence", 64, 1792},
      {"PawnBackwards", 64, 1920},
      {"PawnOnBiColor", 1, 2048},
      {"KnightStrong", 64, 2050},
      {"KnightForpost", 64, 2178},
      {"KnightKingDist", 10, 2306},
      {"KnightAndQueen", 1, 2326},
      {"BishopStrong", 64, 2328},
      {"BishopMobility", 14, 2456},
      {"KnightMobility", 9, 2484},
      {"BishopKingDist", 10, 2502},
      {"BishopAndRook", 1, 2522},
      {"RookMobility", 15, 2524},
      {"QueenMobility", 28, 2554},
      {"RookOpen", 1, 2610},
      {"Rook7th", 1, 2612},
      {"RookKingDist", 10, 2614},
      {"Queen7th", 1, 2634},
      {"QueenKingDist", 10, 2636},
      {"KingPawnShield", 10, 2656},
      {"KingPawnStorm", 10, 2676},
      {"KingPassedDist", 10, 2696},
      {"AttackKingZone", 4, 2716},
      {"AttackStronger", 1, 2724},
      {"AttackCenter", 1, 2726},
      {"ConnectedRooks", 1, 2728},
      {"BishopsPair", 1, 2730},
      {"RooksPair", 1, 2732},
      {"KnightsPair", 1, 2734},
      {"QueenSafeChecksPenalty", 1, 2736},
      {"RookSafeChecksPenalty", 1, 2738},
      {"BishopSafeChecksPenalty", 1, 2740},
      {"KnightSafeChecksPenalty", 1, 2742},
      {"LesserAttacksOnRooks", 1, 2744},
      {"LesserAttacksOnQueen", 1, 2746},
      {"MajorAttacksOnMinors", 1, 2748},
      {"MinorAttacksOnMinors", 1, 2750},
      {"RookTrapped", 1, 2752},
      {"KingDangerInit", 1, 2754},
      {"KingDangerWeakSquares", 1, 2755},
      {"KingDangerKnightChecks", 1, 2756},
      {"KingDangerBishopChecks", 1, 2757},
      {"KingDangerRookChecks", 1, 2758},
      {"KingDangerQueenChecks", 1, 2759},
      {"KingDangerNoEnemyQueen", 1, 2760},
      {"HangingPiece", 1, 2761},
      {"WeakPawn", 1, 2763},
      {"RestrictedPiece", 1, 2765},
      {"SafePawnThreat", 1, 2767},
  };
  auto line = [](const std::string& name, int offset, int count) {
    return name + " at " + std::to_string(offset) + ", " + std::to_string(count) + " entries";
  };
  std::vector<std::string> designed, listed;
  for (const Row& row : rows) {
    if (std::string_view(row.term).starts_with("KingDanger")) {
      designed.push_back(line(row.term, row.offset, row.count));
      continue;
    }
    designed.push_back(line(std::string("Mid_") + row.term, row.offset, row.count));
    designed.push_back(line(std::string("End_") + row.term, row.offset + row.count, row.count));
  }
  designed.push_back("119 parameters, 2769 entries");
  for (const WeightParam& param : WeightParams) listed.push_back(line(param.name, param.offset, param.count));
  listed.push_back(std::to_string(PARAM_COUNT) + " parameters, " + std::to_string(WEIGHT_COUNT) + " entries");
  for (size_t i = 0; i < std::max(designed.size(), listed.size()); ++i) {
    const std::string want = i < designed.size() ? designed[i] : "nothing";
    const std::string have = i < listed.size() ? listed[i] : "nothing";
    if (want == have) continue;
    ADD_FAILURE() << "src/eval/weights.def no longer has the designed layout: line " << i + 1 << " of the list is \""
                  << have << "\" where the design has \"" << want << "\"";
    break;
  }

  const struct {
    int offset;
    int32_t value;
  } values[] = {{2754, 0}, {2755, 43}, {2760, -101}, {2048, -3}, {2049, -6}};
  ASSERT_EQ(Weights.size(), size_t(WEIGHT_COUNT));
  for (const auto& v : values) EXPECT_EQ(Weights.at(size_t(v.offset)), v.value) << "entry " << v.offset;
}

// Values the design gives inside the tables, and the rows that always hold
// 0. The list marks the given entries of the 64-entry tables off the pawn
// ranks with its WEIGHT_ANCHOR and WEIGHT_ZERO rows, so that fitting the
// weights keeps them: the marks name exactly these entries.
TEST_F(WeightsTest, DefaultsHoldTheGivenRows) {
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
  // Rows that always hold 0: ranks 2 and 1 of the outpost and doubled
  // terms, ranks 7 and 4 of PawnFence, rank 7 of PawnBackwards.
  struct ZeroRows {
    const char* term;
    std::vector<int> rows;
  };
  const ZeroRows zeros[] = {{"KnightStrong", {6, 7}}, {"KnightForpost", {6, 7}},       {"BishopStrong", {6, 7}},
                            {"PawnDoubled", {6, 7}},  {"PawnDoubledIsolated", {6, 7}}, {"PawnFence", {1, 4}},
                            {"PawnBackwards", {1}}};

  // The given entries of 64-entry tables, less the pawn ranks, which every
  // pawn-square table keeps anyway.
  auto note = [](std::set<std::string>& entries, int param, int i) {
    const bool pawnRank = PawnSquareParams[size_t(param)] && (i < 8 || i >= 56);
    if (WeightParams[param].count == 64 && !pawnRank)
      entries.insert(std::string(WeightParams[param].name) + "[" + std::to_string(i) + "]");
  };
  std::set<std::string> given, marked;
  for (const Row& row : rows)
    for (size_t i = 0; i < row.values.size(); ++i) {
      const int at = row.first + int(i);
      EXPECT_EQ(entry(row.name, at), row.values[i]) << row.name << "[" << at << "]";
      note(given, findParam(row.name), at);
    }
  for (const ZeroRows& z : zeros)
    for (const char* half : {"Mid_", "End_"})
      for (int row : z.rows)
        for (int f = 0; f < 8; ++f) {
          const std::string name = std::string(half) + z.term;
          EXPECT_EQ(entry(name, row * 8 + f), 0) << name << " row " << row;
          note(given, findParam(name), row * 8 + f);
        }

  auto mark = [&](const WeightRange& range) {
    for (int i = range.first; i < range.first + range.count; ++i) note(marked, range.param, i);
  };
  for (const WeightRange& range : AnchoredWeights) mark(range);
  for (const WeightRange& range : ZeroWeights) mark(range);
  for (const std::string& name : given)
    EXPECT_TRUE(marked.count(name)) << name << " is given but not marked in the list";
  for (const std::string& name : marked)
    EXPECT_TRUE(given.count(name)) << name << " is marked in the list but not given";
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

// A parameter that reaches past the end of a shrunk vector is left alone:
// the entries it has inside keep their values and the vector its size.
TEST_F(WeightsTest, LineIsIgnoredWhenTheVectorIsTooShort) {
  const int cut = weightIndex("Mid_Knight", 32);
  resizeWeights(cut);
  const std::vector<int32_t> before = Weights;
  applyWeightLine("Mid_Knight 1 2 3 4 5 6 7 8 9 10");
  EXPECT_EQ(Weights, before);
  applyWeightLine("End_SafePawnThreat 9");
  EXPECT_EQ(Weights, before);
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

  // One line per parameter in list order, each with the parameter's name
  // and count of values.
  ASSERT_EQ(lines.size(), size_t(PARAM_COUNT));
  for (int p = 0; p < PARAM_COUNT; ++p) {
    const std::vector<std::string> tokens = splitTokens(lines[size_t(p)], ' ');
    EXPECT_EQ(tokens.front(), std::string("\"") + WeightParams[p].name) << lines[size_t(p)];
    EXPECT_EQ(tokens.size(), size_t(WeightParams[p].count) + 1) << lines[size_t(p)];
  }
  EXPECT_EQ(lines[size_t(findParam("KingDangerInit"))], "\"KingDangerInit 0\",");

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
  weights.at(size_t(weightIndex("KingDangerNoEnemyQueen"))) = -7;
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

// A name that cannot be opened for writing, here a directory, writes nothing
// and reports nothing.
TEST_F(WeightsTest, UnopenableFileIsSilentlySkipped) {
  const std::string dir = tempPath("tavrik-dir-");
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  testing::internal::CaptureStdout();
  writeWeights(Weights, dir);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove(dir);
}

// Every evaluation table, for checks that cover them all.
struct TableRef {
  const ScorePair* pairs;
  int count;
};

// Generated from the weight list, so a new table is covered without an edit.
std::vector<TableRef> allTermTables() {
  return {
#define WEIGHT_PIECE(term, type, mid, end)
#define WEIGHT_PAWNS(term, mid, end) {term, 64},
#define WEIGHT_TABLE(term, count, mid, end) {term, count},
#define WEIGHT_PAIR(term, mid, end) {&term, 1},
#define WEIGHT_DANGER(term, value)
#include "eval/weights.def"
  };
}

// The king-danger numbers, from the list as well.
std::vector<int32_t> kingDangerNumbers() {
  return {
#define WEIGHT_PIECE(term, type, mid, end)
#define WEIGHT_PAWNS(term, mid, end)
#define WEIGHT_TABLE(term, count, mid, end)
#define WEIGHT_PAIR(term, mid, end)
#define WEIGHT_DANGER(term, value) term,
#include "eval/weights.def"
  };
}

std::vector<int32_t> snapshotTables() {
  std::vector<int32_t> out;
  for (int code = 0; code < PIECE_CODES; ++code)
    for (Square s = 0; s < 64; ++s) out.insert(out.end(), {Psq[code][s].mid, Psq[code][s].end});
  for (const TableRef& t : allTermTables())
    for (int i = 0; i < t.count; ++i) out.insert(out.end(), {t.pairs[i].mid, t.pairs[i].end});
  for (int32_t number : kingDangerNumbers()) out.push_back(number);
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
  for (int32_t number : kingDangerNumbers()) EXPECT_EQ(number, 0);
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
  const int cut = weightIndex("Mid_Knight", 72);
  std::vector<int32_t> shortVector(Weights.begin(), Weights.begin() + cut);
  buildEvalTables(shortVector);
  EXPECT_EQ(Weights.size(), size_t(cut));
  EXPECT_EQ(Psq[PAWN | WHITE][8], (ScorePair{172, 255}));
  EXPECT_EQ(Psq[KING | WHITE][60], (ScorePair{20000, 20000}));
  EXPECT_EQ(KingDangerWeakSquares, 0);
}

}  // namespace
