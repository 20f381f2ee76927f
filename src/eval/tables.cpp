#include "eval/tables.h"

#include "board/position.h"
#include "eval/weights.h"

ScorePair PawnPassed[64], PawnPassedBlocked[64], PawnPassedFree[64], PawnConnectedFree[64];
ScorePair PawnDoubled[64], PawnIsolated[64], PawnDoubledIsolated[64], PawnBlocked[64];
ScorePair PawnFence[64], PawnBackwards[64];
ScorePair KnightStrong[64], KnightForpost[64], BishopStrong[64];
ScorePair KnightKingDist[10], BishopKingDist[10], RookKingDist[10], QueenKingDist[10], KingPassedDist[10];
ScorePair KnightMobility[9], BishopMobility[14], RookMobility[15], QueenMobility[28];
ScorePair KingPawnShield[10], KingPawnStorm[10];
ScorePair AttackKingZone[4];

ScorePair PawnOnBiColor, KnightAndQueen, BishopAndRook, RookOpen, Rook7th, Queen7th;
ScorePair AttackStronger, AttackCenter, ConnectedRooks, BishopsPair, RooksPair, KnightsPair;
ScorePair QueenSafeChecksPenalty, RookSafeChecksPenalty, BishopSafeChecksPenalty, KnightSafeChecksPenalty;
ScorePair LesserAttacksOnRooks, LesserAttacksOnQueen, MajorAttacksOnMinors, MinorAttacksOnMinors;
ScorePair RookTrapped, HangingPiece, WeakPawn, RestrictedPiece, SafePawnThreat;

int32_t KingDangerInit, KingDangerWeakSquares, KingDangerKnightChecks, KingDangerBishopChecks;
int32_t KingDangerRookChecks, KingDangerQueenChecks, KingDangerNoEnemyQueen;

namespace {

// Entry i of a parameter in the installed Weights; 0 when the entry lies
// outside the vector, so a short vector is never read past its end.
int32_t weightAt(int param, int i) {
  if (param < 0 || i >= WeightParams[param].count) return 0;
  size_t at = size_t(WeightParams[param].offset + i);
  return at < Weights.size() ? Weights[at] : 0;
}

int32_t weight(const char* name) { return weightAt(findParam(name), 0); }

// Fills a table of pairs from the Mid_ and End_ parameters of one term.
void fillPairs(ScorePair* table, int n, const char* midName, const char* endName) {
  int mid = findParam(midName);
  int end = findParam(endName);
  for (int i = 0; i < n; ++i) table[i] = {weightAt(mid, i), weightAt(end, i)};
}

bool isPawnRank(Square s) { return s >= 8 && s < 56; }

// Pawn-square terms hold {0, 0} on the eighth and first rank whatever the
// weights say there.
void fillPawnSquares(ScorePair* table, const char* midName, const char* endName) {
  fillPairs(table, 64, midName, endName);
  for (Square s = 0; s < 64; ++s)
    if (!isPawnRank(s)) table[s] = {0, 0};
}

struct PieceSquareSource {
  Piece code;
  const char* midName;
  const char* endName;
  int32_t value;
};

constexpr PieceSquareSource PieceSquareSources[] = {
    {PAWN, "Mid_Pawn", "End_Pawn", 100},       {KNIGHT, "Mid_Knight", "End_Knight", 310},
    {BISHOP, "Mid_Bishop", "End_Bishop", 330}, {ROOK, "Mid_Rook", "End_Rook", 500},
    {QUEEN, "Mid_Queen", "End_Queen", 1000},   {KING, "Mid_King", "End_King", 20000},
};

void buildPsq() {
  for (ScorePair& pair : Psq[NO_PIECE]) pair = {0, 0};
  for (ScorePair& pair : Psq[1]) pair = {0, 0};
  for (const PieceSquareSource& source : PieceSquareSources) {
    ScorePair* white = Psq[source.code | WHITE];
    fillPairs(white, 64, source.midName, source.endName);
    for (Square s = 0; s < 64; ++s) {
      if (source.code == PAWN && !isPawnRank(s)) white[s] = {0, 0};
      white[s] += ScorePair{source.value, source.value};
      Psq[source.code | BLACK][s ^ 56] = {-white[s].mid, -white[s].end};
    }
  }
}

}  // namespace

void buildEvalTables(const std::vector<int32_t>& weights) {
  if (&weights != &Weights) Weights = weights;

  buildPsq();

  fillPawnSquares(PawnPassed, "Mid_PawnPassed", "End_PawnPassed");
  fillPawnSquares(PawnPassedBlocked, "Mid_PawnPassedBlocked", "End_PawnPassedBlocked");
  fillPawnSquares(PawnPassedFree, "Mid_PawnPassedFree", "End_PawnPassedFree");
  fillPawnSquares(PawnConnectedFree, "Mid_PawnConnectedFree", "End_PawnConnectedFree");
  fillPawnSquares(PawnDoubled, "Mid_PawnDoubled", "End_PawnDoubled");
  fillPawnSquares(PawnIsolated, "Mid_PawnIsolated", "End_PawnIsolated");
  fillPawnSquares(PawnDoubledIsolated, "Mid_PawnDoubledIsolated", "End_PawnDoubledIsolated");
  fillPawnSquares(PawnBlocked, "Mid_PawnBlocked", "End_PawnBlocked");
  fillPawnSquares(PawnFence, "Mid_PawnFence", "End_PawnFence");
  fillPawnSquares(PawnBackwards, "Mid_PawnBackwards", "End_PawnBackwards");

  fillPairs(KnightStrong, 64, "Mid_KnightStrong", "End_KnightStrong");
  fillPairs(KnightForpost, 64, "Mid_KnightForpost", "End_KnightForpost");
  fillPairs(BishopStrong, 64, "Mid_BishopStrong", "End_BishopStrong");

  fillPairs(KnightKingDist, 10, "Mid_KnightKingDist", "End_KnightKingDist");
  fillPairs(BishopKingDist, 10, "Mid_BishopKingDist", "End_BishopKingDist");
  fillPairs(RookKingDist, 10, "Mid_RookKingDist", "End_RookKingDist");
  fillPairs(QueenKingDist, 10, "Mid_QueenKingDist", "End_QueenKingDist");
  fillPairs(KingPassedDist, 10, "Mid_KingPassedDist", "End_KingPassedDist");
  fillPairs(KnightMobility, 9, "Mid_KnightMobility", "End_KnightMobility");
  fillPairs(BishopMobility, 14, "Mid_BishopMobility", "End_BishopMobility");
  fillPairs(RookMobility, 15, "Mid_RookMobility", "End_RookMobility");
  fillPairs(QueenMobility, 28, "Mid_QueenMobility", "End_QueenMobility");
  fillPairs(KingPawnShield, 10, "Mid_KingPawnShield", "End_KingPawnShield");
  fillPairs(KingPawnStorm, 10, "Mid_KingPawnStorm", "End_KingPawnStorm");
  fillPairs(AttackKingZone, 4, "Mid_AttackKingZone", "End_AttackKingZone");

  fillPairs(&PawnOnBiColor, 1, "Mid_PawnOnBiColor", "End_PawnOnBiColor");
  fillPairs(&KnightAndQueen, 1, "Mid_KnightAndQueen", "End_KnightAndQueen");
  fillPairs(&BishopAndRook, 1, "Mid_BishopAndRook", "End_BishopAndRook");
  fillPairs(&RookOpen, 1, "Mid_RookOpen", "End_RookOpen");
  fillPairs(&Rook7th, 1, "Mid_Rook7th", "End_Rook7th");
  fillPairs(&Queen7th, 1, "Mid_Queen7th", "End_Queen7th");
  fillPairs(&AttackStronger, 1, "Mid_AttackStronger", "End_AttackStronger");
  fillPairs(&AttackCenter, 1, "Mid_AttackCenter", "End_AttackCenter");
  fillPairs(&ConnectedRooks, 1, "Mid_ConnectedRooks", "End_ConnectedRooks");
  fillPairs(&BishopsPair, 1, "Mid_BishopsPair", "End_BishopsPair");
  fillPairs(&RooksPair, 1, "Mid_RooksPair", "End_RooksPair");
  fillPairs(&KnightsPair, 1, "Mid_KnightsPair", "End_KnightsPair");
  fillPairs(&QueenSafeChecksPenalty, 1, "Mid_QueenSafeChecksPenalty", "End_QueenSafeChecksPenalty");
  fillPairs(&RookSafeChecksPenalty, 1, "Mid_RookSafeChecksPenalty", "End_RookSafeChecksPenalty");
  fillPairs(&BishopSafeChecksPenalty, 1, "Mid_BishopSafeChecksPenalty", "End_BishopSafeChecksPenalty");
  fillPairs(&KnightSafeChecksPenalty, 1, "Mid_KnightSafeChecksPenalty", "End_KnightSafeChecksPenalty");
  fillPairs(&LesserAttacksOnRooks, 1, "Mid_LesserAttacksOnRooks", "End_LesserAttacksOnRooks");
  fillPairs(&LesserAttacksOnQueen, 1, "Mid_LesserAttacksOnQueen", "End_LesserAttacksOnQueen");
  fillPairs(&MajorAttacksOnMinors, 1, "Mid_MajorAttacksOnMinors", "End_MajorAttacksOnMinors");
  fillPairs(&MinorAttacksOnMinors, 1, "Mid_MinorAttacksOnMinors", "End_MinorAttacksOnMinors");
  fillPairs(&RookTrapped, 1, "Mid_RookTrapped", "End_RookTrapped");
  fillPairs(&HangingPiece, 1, "Mid_HangingPiece", "End_HangingPiece");
  fillPairs(&WeakPawn, 1, "Mid_WeakPawn", "End_WeakPawn");
  fillPairs(&RestrictedPiece, 1, "Mid_RestrictedPiece", "End_RestrictedPiece");
  fillPairs(&SafePawnThreat, 1, "Mid_SafePawnThreat", "End_SafePawnThreat");

  KingDangerInit = weight("KingDangerInit");
  KingDangerWeakSquares = weight("KingDangerWeakSquares");
  KingDangerKnightChecks = weight("KingDangerKnightChecks");
  KingDangerBishopChecks = weight("KingDangerBishopChecks");
  KingDangerRookChecks = weight("KingDangerRookChecks");
  KingDangerQueenChecks = weight("KingDangerQueenChecks");
  KingDangerNoEnemyQueen = weight("KingDangerNoEnemyQueen");
}
