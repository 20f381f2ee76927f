#pragma once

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

constexpr int PARAM_COUNT = 119;
constexpr int WEIGHT_COUNT = 2769;

extern WeightParam WeightParams[PARAM_COUNT];
extern std::vector<int32_t> Weights;

// The built-in default lines, one per parameter in vector order, ended by "".
extern const char* const DefaultWeightLines[];

int computeParamOffsets();
void resizeWeights(int n);
void loadDefaultWeights();
void applyWeightLine(std::string_view line);
void writeWeights(const std::vector<int32_t>& weights, const std::string& fileName);

// Index of the parameter with exactly this name, or -1.
int findParam(std::string_view name);
