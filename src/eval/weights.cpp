#include "eval/weights.h"

#include <fstream>

#include "board/tokens.h"

std::vector<int32_t> Weights;

void resizeWeights(int n) { Weights.resize(size_t(n < 0 ? 0 : n)); }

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
bool writeWeights(const std::vector<int32_t>& weights, const std::string& fileName) {
  std::ofstream out(fileName, std::ios::out | std::ios::trunc);
  if (!out) return false;
  for (const WeightParam& param : WeightParams) {
    out << '"' << param.name;
    for (int i = 0; i < param.count; ++i) {
      size_t at = size_t(param.offset + i);
      out << ' ' << (at < weights.size() ? weights[at] : 0);
    }
    out << "\",\n";
  }
  out.close();
  return !out.fail();
}
