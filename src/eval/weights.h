#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "board/types.h"

// Every tunable number of the evaluation: one flat vector cut into named
// parameters. Names are "Mid_"/"End_" plus the term, or a KingDanger name.

struct WeightParam {
  const char* name;
  int32_t offset;
  int32_t count;
};

// The parameters' indices, generated from the list in eval/weights.def: WEIGHT_Mid_Pawn,
// WEIGHT_End_Pawn, ..., WEIGHT_KingDangerInit, ...
enum WeightParamIndex : int {
#define WEIGHT_PIECE(term, type, mid, end) WEIGHT_Mid_##term, WEIGHT_End_##term,
#define WEIGHT_PAWNS(term, mid, end) WEIGHT_Mid_##term, WEIGHT_End_##term,
#define WEIGHT_TABLE(term, count, mid, end) WEIGHT_Mid_##term, WEIGHT_End_##term,
#define WEIGHT_PAIR(term, mid, end) WEIGHT_Mid_##term, WEIGHT_End_##term,
#define WEIGHT_DANGER(term, value) WEIGHT_##term,
#include "eval/weights.def"
  PARAM_COUNT
};

// Names and counts in vector order, and each parameter's offset in the
// vector, all fixed when the program is compiled.
constexpr std::array<WeightParam, PARAM_COUNT> makeWeightParams() {
  std::array<WeightParam, PARAM_COUNT> params = {{
#define WEIGHT_PIECE(term, type, mid, end) {"Mid_" #term, 0, 64}, {"End_" #term, 0, 64},
#define WEIGHT_PAWNS(term, mid, end) {"Mid_" #term, 0, 64}, {"End_" #term, 0, 64},
#define WEIGHT_TABLE(term, count, mid, end) {"Mid_" #term, 0, count}, {"End_" #term, 0, count},
#define WEIGHT_PAIR(term, mid, end) {"Mid_" #term, 0, 1}, {"End_" #term, 0, 1},
#define WEIGHT_DANGER(term, value) {#term, 0, 1},
#include "eval/weights.def"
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

// Whether a parameter is indexed by pawn square: its entries on the first and
// eighth ranks take no part in the evaluation.
inline constexpr std::array<bool, PARAM_COUNT> PawnSquareParams = {{
#define WEIGHT_PIECE(term, type, mid, end) type == PAWN, type == PAWN,
#define WEIGHT_PAWNS(term, mid, end) true, true,
#define WEIGHT_TABLE(term, count, mid, end) false, false,
#define WEIGHT_PAIR(term, mid, end) false, false,
#define WEIGHT_DANGER(term, value) false,
#include "eval/weights.def"
}};

// A run of one parameter's entries, first .. first + count - 1.
struct WeightRange {
  int param;
  int first;
  int count;
};

// The entries of the list's WEIGHT_ANCHOR rows, which hold given values, and
// those of its WEIGHT_ZERO rows (the Mid_ and the End_ half of each), which
// always hold 0, in list order.
#define WEIGHT_PIECE(term, type, mid, end)
#define WEIGHT_PAWNS(term, mid, end)
#define WEIGHT_TABLE(term, count, mid, end)
#define WEIGHT_PAIR(term, mid, end)
#define WEIGHT_DANGER(term, value)
#define WEIGHT_ANCHOR(param, first, count) {WEIGHT_##param, first, count},
inline constexpr WeightRange AnchoredWeights[] = {
#include "eval/weights.def"
};
#define WEIGHT_PIECE(term, type, mid, end)
#define WEIGHT_PAWNS(term, mid, end)
#define WEIGHT_TABLE(term, count, mid, end)
#define WEIGHT_PAIR(term, mid, end)
#define WEIGHT_DANGER(term, value)
#define WEIGHT_ZERO(term, first, count) {WEIGHT_Mid_##term, first, count}, {WEIGHT_End_##term, first, count},
inline constexpr WeightRange ZeroWeights[] = {
#include "eval/weights.def"
};

constexpr bool insideItsParam(const WeightRange& range) {
  return range.first >= 0 && range.count > 0 && range.first + range.count <= WeightParams[range.param].count;
}
static_assert(std::all_of(std::begin(AnchoredWeights), std::end(AnchoredWeights), insideItsParam),
              "a WEIGHT_ANCHOR row reaches outside its parameter");
static_assert(std::all_of(std::begin(ZeroWeights), std::end(ZeroWeights), insideItsParam),
              "a WEIGHT_ZERO row reaches outside its term");

extern std::vector<int32_t> Weights;

// The largest size of a weight the evaluation is built for: every sum of
// terms then stays far inside int32. The built-in defaults stay below 700;
// weights read from a file are held to this.
constexpr int32_t WEIGHT_LIMIT = 1000;

void resizeWeights(int n);
// Sets Weights to the built-in defaults of the list in eval/weights.def.
void loadDefaultWeights();
void applyWeightLine(std::string_view line);
// False when the file could not be written whole.
bool writeWeights(const std::vector<int32_t>& weights, const std::string& fileName);

// Index of the parameter with exactly this name, or -1.
int findParam(std::string_view name);
