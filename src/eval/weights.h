#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

extern std::vector<int32_t> Weights;

void resizeWeights(int n);
// Sets Weights to the built-in defaults of the list in eval/weights.def.
void loadDefaultWeights();
void applyWeightLine(std::string_view line);
void writeWeights(const std::vector<int32_t>& weights, const std::string& fileName);

// Index of the parameter with exactly this name, or -1.
int findParam(std::string_view name);
