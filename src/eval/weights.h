#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every tunable number of the evaluation: one flat vector cut into named
// parameters. Names are "Mid_"/"End_" plus the term, or a KingDanger name.

// The one list of the evaluation's weights, in the order of the vector, of
// the default lines and of weights.txt. Each row names a term and the table
// it fills (see buildEvalTables); a pair term gives a Mid_ and an End_
// parameter of the same count:
//   PIECE(term, type)   64 piece-square values of a piece type, added to its
//                       value in Psq (a pawn's first and last rank stay 0)
//   PAWNS(term)         ScorePair term[64] of pawn squares (first and last
//                       rank stay 0)
//   TABLE(term, count)  ScorePair term[count]
//   PAIR(term)          ScorePair term
//   DANGER(term)        int32_t term, one king-danger number
#define EVAL_WEIGHTS(PIECE, PAWNS, TABLE, PAIR, DANGER) \
  PIECE(Pawn, PAWN)                                     \
  PIECE(Knight, KNIGHT)                                 \
  PIECE(Bishop, BISHOP)                                 \
  PIECE(Rook, ROOK)                                     \
  PIECE(Queen, QUEEN)                                   \
  PIECE(King, KING)                                     \
  PAWNS(PawnPassed)                                     \
  PAWNS(PawnPassedBlocked)                              \
  PAWNS(PawnPassedFree)                                 \
  PAWNS(PawnConnectedFree)                              \
  PAWNS(PawnDoubled)                                    \
  PAWNS(PawnIsolated)                                   \
  PAWNS(PawnDoubledIsolated)                            \
  PAWNS(PawnBlocked)                                    \
  PAWNS(PawnFence)                                      \
  PAWNS(PawnBackwards)                                  \
  PAIR(PawnOnBiColor)                                   \
  TABLE(KnightStrong, 64)                               \
  TABLE(KnightForpost, 64)                              \
  TABLE(KnightKingDist, 10)                             \
  PAIR(KnightAndQueen)                                  \
  TABLE(BishopStrong, 64)                               \
  TABLE(BishopMobility, 14)                             \
  TABLE(KnightMobility, 9)                              \
  TABLE(BishopKingDist, 10)                             \
  PAIR(BishopAndRook)                                   \
  TABLE(RookMobility, 15)                               \
  TABLE(QueenMobility, 28)                              \
  PAIR(RookOpen)                                        \
  PAIR(Rook7th)                                         \
  TABLE(RookKingDist, 10)                               \
  PAIR(Queen7th)                                        \
  TABLE(QueenKingDist, 10)                              \
  TABLE(KingPawnShield, 10)                             \
  TABLE(KingPawnStorm, 10)                              \
  TABLE(KingPassedDist, 10)                             \
  TABLE(AttackKingZone, 4)                              \
  PAIR(AttackStronger)                                  \
  PAIR(AttackCenter)                                    \
  PAIR(ConnectedRooks)                                  \
  PAIR(BishopsPair)                                     \
  PAIR(RooksPair)                                       \
  PAIR(KnightsPair)                                     \
  PAIR(QueenSafeChecksPenalty)                          \
  PAIR(RookSafeChecksPenalty)                           \
  PAIR(BishopSafeChecksPenalty)                         \
  PAIR(KnightSafeChecksPenalty)                         \
  PAIR(LesserAttacksOnRooks)                            \
  PAIR(LesserAttacksOnQueen)                            \
  PAIR(MajorAttacksOnMinors)                            \
  PAIR(MinorAttacksOnMinors)                            \
  PAIR(RookTrapped)                                     \
  DANGER(KingDangerInit)                                \
  DANGER(KingDangerWeakSquares)                         \
  DANGER(KingDangerKnightChecks)                        \
  DANGER(KingDangerBishopChecks)                        \
  DANGER(KingDangerRookChecks)                          \
  DANGER(KingDangerQueenChecks)                         \
  DANGER(KingDangerNoEnemyQueen)                        \
  PAIR(HangingPiece)                                    \
  PAIR(WeakPawn)                                        \
  PAIR(RestrictedPiece)                                 \
  PAIR(SafePawnThreat)

struct WeightParam {
  const char* name;
  int32_t offset;
  int32_t count;
};

// The parameters' indices, generated from the list: WEIGHT_Mid_Pawn,
// WEIGHT_End_Pawn, ..., WEIGHT_KingDangerInit, ...
enum WeightParamIndex : int {
#define WEIGHT_PIECE_INDEX(term, type) WEIGHT_Mid_##term, WEIGHT_End_##term,
#define WEIGHT_PAWNS_INDEX(term) WEIGHT_Mid_##term, WEIGHT_End_##term,
#define WEIGHT_TABLE_INDEX(term, count) WEIGHT_Mid_##term, WEIGHT_End_##term,
#define WEIGHT_PAIR_INDEX(term) WEIGHT_Mid_##term, WEIGHT_End_##term,
#define WEIGHT_DANGER_INDEX(term) WEIGHT_##term,
  EVAL_WEIGHTS(WEIGHT_PIECE_INDEX, WEIGHT_PAWNS_INDEX, WEIGHT_TABLE_INDEX, WEIGHT_PAIR_INDEX, WEIGHT_DANGER_INDEX)
#undef WEIGHT_PIECE_INDEX
#undef WEIGHT_PAWNS_INDEX
#undef WEIGHT_TABLE_INDEX
#undef WEIGHT_PAIR_INDEX
#undef WEIGHT_DANGER_INDEX
      PARAM_COUNT
};

// Names and counts in vector order, and each parameter's offset in the
// vector, all fixed when the program is compiled.
constexpr std::array<WeightParam, PARAM_COUNT> makeWeightParams() {
  std::array<WeightParam, PARAM_COUNT> params = {{
#define WEIGHT_PIECE_ROW(term, type) {"Mid_" #term, 0, 64}, {"End_" #term, 0, 64},
#define WEIGHT_PAWNS_ROW(term) {"Mid_" #term, 0, 64}, {"End_" #term, 0, 64},
#define WEIGHT_TABLE_ROW(term, count) {"Mid_" #term, 0, count}, {"End_" #term, 0, count},
#define WEIGHT_PAIR_ROW(term) {"Mid_" #term, 0, 1}, {"End_" #term, 0, 1},
#define WEIGHT_DANGER_ROW(term) {#term, 0, 1},
      EVAL_WEIGHTS(WEIGHT_PIECE_ROW, WEIGHT_PAWNS_ROW, WEIGHT_TABLE_ROW, WEIGHT_PAIR_ROW, WEIGHT_DANGER_ROW)
#undef WEIGHT_PIECE_ROW
#undef WEIGHT_PAWNS_ROW
#undef WEIGHT_TABLE_ROW
#undef WEIGHT_PAIR_ROW
#undef WEIGHT_DANGER_ROW
  }};
  int32_t offset = 0;
  for (WeightParam& param : params) {
    param.offset = offset;
    offset += param.count;
  }
  return params;
}

inline constexpr std::array<WeightParam, PARAM_COUNT> WeightParams = makeWeightParams();

constexpr int WEIGHT_COUNT = WeightParams[PARAM_COUNT - 1].offset + WeightParams[PARAM_COUNT - 1].count;

extern std::vector<int32_t> Weights;

// The built-in default lines, one per parameter in vector order, ended by "".
extern const char* const DefaultWeightLines[];

void resizeWeights(int n);
void loadDefaultWeights();
void applyWeightLine(std::string_view line);
void writeWeights(const std::vector<int32_t>& weights, const std::string& fileName);

// Index of the parameter with exactly this name, or -1.
int findParam(std::string_view name);
