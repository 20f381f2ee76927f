#pragma once

#include <cstdint>
#include <vector>

#include "board/score.h"
#include "board/types.h"

// Tables the evaluation reads, built from the weights by buildEvalTables,
// which also fills the position's piece-square table Psq. Square tables are
// in White's view: the evaluation mirrors Black squares.

extern ScorePair PawnPassed[64], PawnPassedBlocked[64], PawnPassedFree[64], PawnConnectedFree[64];
extern ScorePair PawnDoubled[64], PawnIsolated[64], PawnDoubledIsolated[64], PawnBlocked[64];
extern ScorePair PawnFence[64], PawnBackwards[64];
extern ScorePair KnightStrong[64], KnightForpost[64], BishopStrong[64];
extern ScorePair KnightKingDist[10], BishopKingDist[10], RookKingDist[10], QueenKingDist[10], KingPassedDist[10];
extern ScorePair KnightMobility[9], BishopMobility[14], RookMobility[15], QueenMobility[28];
extern ScorePair KingPawnShield[10], KingPawnStorm[10];
extern ScorePair AttackKingZone[4];

extern ScorePair PawnOnBiColor, KnightAndQueen, BishopAndRook, RookOpen, Rook7th, Queen7th;
extern ScorePair AttackStronger, AttackCenter, ConnectedRooks, BishopsPair, RooksPair, KnightsPair;
extern ScorePair QueenSafeChecksPenalty, RookSafeChecksPenalty, BishopSafeChecksPenalty, KnightSafeChecksPenalty;
extern ScorePair LesserAttacksOnRooks, LesserAttacksOnQueen, MajorAttacksOnMinors, MinorAttacksOnMinors;
extern ScorePair RookTrapped, HangingPiece, WeakPawn, RestrictedPiece, SafePawnThreat;

extern int32_t KingDangerInit, KingDangerWeakSquares, KingDangerKnightChecks, KingDangerBishopChecks;
extern int32_t KingDangerRookChecks, KingDangerQueenChecks, KingDangerNoEnemyQueen;

// Installs the vector as Weights (unless it is Weights) and rebuilds every table.
void buildEvalTables(const std::vector<int32_t>& weights);
