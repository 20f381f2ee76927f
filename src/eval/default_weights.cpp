/*
 * Holds the built-in evaluation weights and copies them into the live Weights array on request.
 * The list in eval/weights.def is expanded twice: first into one constant array per parameter,
 * then into DefaultValues, a table of pointers to those arrays. loadDefaultWeights walks that
 * table beside WeightParams, so both must run in the same parameter order.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "eval/weights.h"

namespace {

// One array of built-in values per parameter, from the rows of the list; a
// row whose values differ from the parameter's count stops the build.
#define WEIGHT_VALUES(...) __VA_ARGS__
#define WEIGHT_DEFAULT(param, ...)                                                        \
  constexpr int32_t Default_##param[] = {__VA_ARGS__};                                    \
  static_assert(std::size(Default_##param) == size_t(WeightParams[WEIGHT_##param].count), \
                "the default values of " #param " differ from its count");
// mid and end arrive as parenthesised lists. Writing WEIGHT_VALUES before one turns its
// parentheses into a macro call, which leaves the bare values.
#define WEIGHT_PIECE(term, type, mid, end) \
  WEIGHT_DEFAULT(Mid_##term, WEIGHT_VALUES mid) WEIGHT_DEFAULT(End_##term, WEIGHT_VALUES end)
#define WEIGHT_PAWNS(term, mid, end) \
  WEIGHT_DEFAULT(Mid_##term, WEIGHT_VALUES mid) WEIGHT_DEFAULT(End_##term, WEIGHT_VALUES end)
#define WEIGHT_TABLE(term, count, mid, end) \
  WEIGHT_DEFAULT(Mid_##term, WEIGHT_VALUES mid) WEIGHT_DEFAULT(End_##term, WEIGHT_VALUES end)
#define WEIGHT_PAIR(term, mid, end) WEIGHT_DEFAULT(Mid_##term, mid) WEIGHT_DEFAULT(End_##term, end)
#define WEIGHT_DANGER(term, value) WEIGHT_DEFAULT(term, value)
#include "eval/weights.def"
#undef WEIGHT_DEFAULT
#undef WEIGHT_VALUES

// The arrays in parameter order.
constexpr const int32_t* DefaultValues[] = {
#define WEIGHT_PIECE(term, type, mid, end) Default_Mid_##term, Default_End_##term,
#define WEIGHT_PAWNS(term, mid, end) Default_Mid_##term, Default_End_##term,
#define WEIGHT_TABLE(term, count, mid, end) Default_Mid_##term, Default_End_##term,
#define WEIGHT_PAIR(term, mid, end) Default_Mid_##term, Default_End_##term,
#define WEIGHT_DANGER(term, value) Default_##term,
#include "eval/weights.def"
};
// Only the number of arrays is checked here, not their order.
static_assert(std::size(DefaultValues) == PARAM_COUNT);

// range.first counts from the start of the parameter's own array, not from the start of Weights.
constexpr bool holdsZeros(const WeightRange& range) {
  for (int i = range.first; i < range.first + range.count; ++i)
    if (DefaultValues[range.param][i] != 0) return false;
  return true;
}
static_assert(std::all_of(std::begin(ZeroWeights), std::end(ZeroWeights), holdsZeros),
              "an entry of a WEIGHT_ZERO row holds a value other than 0");

}  // namespace

// The resize comes first because copy_n writes through the iterator and cannot grow the vector.
void loadDefaultWeights() {
  resizeWeights(WEIGHT_COUNT);
  for (int p = 0; p < PARAM_COUNT; ++p)
    std::copy_n(DefaultValues[p], WeightParams[p].count, Weights.begin() + WeightParams[p].offset);
}
