#include "eval/weights.h"

#include <fstream>

#include "board/tokens.h"

// Names and counts in vector order; offsets are filled by computeParamOffsets.
WeightParam WeightParams[PARAM_COUNT] = {
    {"Mid_Pawn", 0, 64},
    {"End_Pawn", 0, 64},
    {"Mid_Knight", 0, 64},
    {"End_Knight", 0, 64},
    {"Mid_Bishop", 0, 64},
    {"End_Bishop", 0, 64},
    {"Mid_Rook", 0, 64},
    {"End_Rook", 0, 64},
    {"Mid_Queen", 0, 64},
    {"End_Queen", 0, 64},
    {"Mid_King", 0, 64},
    {"End_King", 0, 64},
    {"Mid_PawnPassed", 0, 64},
    {"End_PawnPassed", 0, 64},
    {"Mid_PawnPassedBlocked", 0, 64},
    {"End_PawnPassedBlocked", 0, 64},
    {"Mid_PawnPassedFree", 0, 64},
    {"End_PawnPassedFree", 0, 64},
    {"Mid_PawnConnectedFree", 0, 64},
    {"End_PawnConnectedFree", 0, 64},
    {"Mid_PawnDoubled", 0, 64},
    {"End_PawnDoubled", 0, 64},
    {"Mid_PawnIsolated", 0, 64},
    {"End_PawnIsolated", 0, 64},
    {"Mid_PawnDoubledIsolated", 0, 64},
    {"End_PawnDoubledIsolated", 0, 64},
    {"Mid_PawnBlocked", 0, 64},
    {"End_PawnBlocked", 0, 64},
    {"Mid_PawnFence", 0, 64},
    {"End_PawnFence", 0, 64},
    {"Mid_PawnBackwards", 0, 64},
    {"End_PawnBackwards", 0, 64},
    {"Mid_PawnOnBiColor", 0, 1},
    {"End_PawnOnBiColor", 0, 1},
    {"Mid_KnightStrong", 0, 64},
    {"End_KnightStrong", 0, 64},
    {"Mid_KnightForpost", 0, 64},
    {"End_KnightForpost", 0, 64},
    {"Mid_KnightKingDist", 0, 10},
    {"End_KnightKingDist", 0, 10},
    {"Mid_KnightAndQueen", 0, 1},
    {"End_KnightAndQueen", 0, 1},
    {"Mid_BishopStrong", 0, 64},
    {"End_BishopStrong", 0, 64},
    {"Mid_BishopMobility", 0, 14},
    {"End_BishopMobility", 0, 14},
    {"Mid_KnightMobility", 0, 9},
    {"End_KnightMobility", 0, 9},
    {"Mid_BishopKingDist", 0, 10},
    {"End_BishopKingDist", 0, 10},
    {"Mid_BishopAndRook", 0, 1},
    {"End_BishopAndRook", 0, 1},
    {"Mid_RookMobility", 0, 15},
    {"End_RookMobility", 0, 15},
    {"Mid_QueenMobility", 0, 28},
    {"End_QueenMobility", 0, 28},
    {"Mid_RookOpen", 0, 1},
    {"End_RookOpen", 0, 1},
    {"Mid_Rook7th", 0, 1},
    {"End_Rook7th", 0, 1},
    {"Mid_RookKingDist", 0, 10},
    {"End_RookKingDist", 0, 10},
    {"Mid_Queen7th", 0, 1},
    {"End_Queen7th", 0, 1},
    {"Mid_QueenKingDist", 0, 10},
    {"End_QueenKingDist", 0, 10},
    {"Mid_KingPawnShield", 0, 10},
    {"End_KingPawnShield", 0, 10},
    {"Mid_KingPawnStorm", 0, 10},
    {"End_KingPawnStorm", 0, 10},
    {"Mid_KingPassedDist", 0, 10},
    {"End_KingPassedDist", 0, 10},
    {"Mid_AttackKingZone", 0, 4},
    {"End_AttackKingZone", 0, 4},
    {"Mid_AttackStronger", 0, 1},
    {"End_AttackStronger", 0, 1},
    {"Mid_AttackCenter", 0, 1},
    {"End_AttackCenter", 0, 1},
    {"Mid_ConnectedRooks", 0, 1},
    {"End_ConnectedRooks", 0, 1},
    {"Mid_BishopsPair", 0, 1},
    {"End_BishopsPair", 0, 1},
    {"Mid_RooksPair", 0, 1},
    {"End_RooksPair", 0, 1},
    {"Mid_KnightsPair", 0, 1},
    {"End_KnightsPair", 0, 1},
    {"Mid_QueenSafeChecksPenalty", 0, 1},
    {"End_QueenSafeChecksPenalty", 0, 1},
    {"Mid_RookSafeChecksPenalty", 0, 1},
    {"End_RookSafeChecksPenalty", 0, 1},
    {"Mid_BishopSafeChecksPenalty", 0, 1},
    {"End_BishopSafeChecksPenalty", 0, 1},
    {"Mid_KnightSafeChecksPenalty", 0, 1},
    {"End_KnightSafeChecksPenalty", 0, 1},
    {"Mid_LesserAttacksOnRooks", 0, 1},
    {"End_LesserAttacksOnRooks", 0, 1},
    {"Mid_LesserAttacksOnQueen", 0, 1},
    {"End_LesserAttacksOnQueen", 0, 1},
    {"Mid_MajorAttacksOnMinors", 0, 1},
    {"End_MajorAttacksOnMinors", 0, 1},
    {"Mid_MinorAttacksOnMinors", 0, 1},
    {"End_MinorAttacksOnMinors", 0, 1},
    {"Mid_RookTrapped", 0, 1},
    {"End_RookTrapped", 0, 1},
    {"KingDangerInit", 0, 1},
    {"KingDangerWeakSquares", 0, 1},
    {"KingDangerKnightChecks", 0, 1},
    {"KingDangerBishopChecks", 0, 1},
    {"KingDangerRookChecks", 0, 1},
    {"KingDangerQueenChecks", 0, 1},
    {"KingDangerNoEnemyQueen", 0, 1},
    {"Mid_HangingPiece", 0, 1},
    {"End_HangingPiece", 0, 1},
    {"Mid_WeakPawn", 0, 1},
    {"End_WeakPawn", 0, 1},
    {"Mid_RestrictedPiece", 0, 1},
    {"End_RestrictedPiece", 0, 1},
    {"Mid_SafePawnThreat", 0, 1},
    {"End_SafePawnThreat", 0, 1},
};

std::vector<int32_t> Weights;

int computeParamOffsets() {
  int32_t offset = 0;
  for (WeightParam& param : WeightParams) {
    param.offset = offset;
    offset += param.count;
  }
  return offset;
}

void resizeWeights(int n) { Weights.resize(size_t(n < 0 ? 0 : n)); }

void loadDefaultWeights() {
  resizeWeights(computeParamOffsets());
  for (const char* const* line = DefaultWeightLines; **line; ++line) applyWeightLine(*line);
}

int findParam(std::string_view name) {
  for (int i = 0; i < PARAM_COUNT; ++i)
    if (name == WeightParams[i].name) return i;
  return -1;
}

// A line holding fewer values than the parameter's count sets only those it
// holds; the rest keep their values. A parameter that does not fit inside
// Weights (offsets not yet computed, or a shrunk vector) is left alone.
void applyWeightLine(std::string_view line) {
  std::vector<std::string> tokens = splitTokens(line, ' ');
  if (tokens.size() < 2) return;
  int index = findParam(tokens[0]);
  if (index < 0) return;
  const WeightParam& param = WeightParams[index];
  if (size_t(param.offset) + size_t(param.count) > Weights.size()) return;
  for (int i = 0; i < param.count && size_t(i) + 1 < tokens.size(); ++i)
    Weights[size_t(param.offset + i)] = parseInt(tokens[size_t(i) + 1]);
}

// One line per parameter: a double quote, the name, each value after a space,
// a double quote and a comma, so that the lines paste into the default list.
// Entries missing from a short vector are written as 0.
void writeWeights(const std::vector<int32_t>& weights, const std::string& fileName) {
  std::ofstream out(fileName, std::ios::out | std::ios::trunc);
  if (!out) return;
  for (const WeightParam& param : WeightParams) {
    out << '"' << param.name;
    for (int i = 0; i < param.count; ++i) {
      size_t at = size_t(param.offset + i);
      out << ' ' << (at < weights.size() ? weights[at] : 0);
    }
    out << "\",\n";
  }
}
