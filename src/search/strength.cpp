#include "search/strength.h"

#include <algorithm>
#include <cmath>

namespace {

// More Elo must always buy more: more nodes, or at the smallest budget less
// noise; the noise is nothing once the nodes grow.
constexpr bool pointsAscend() {
  for (size_t i = 1; i < std::size(STRENGTH_POINTS); ++i) {
    const StrengthPoint &lower = STRENGTH_POINTS[i - 1], &upper = STRENGTH_POINTS[i];
    if (upper.elo <= lower.elo || upper.nodes < lower.nodes || upper.noise > lower.noise || upper.noise < 0)
      return false;
    if (upper.nodes == lower.nodes ? upper.noise == lower.noise : upper.noise != 0) return false;
  }
  return STRENGTH_POINTS[0].nodes == SMALLEST_BUDGET;
}
static_assert(std::size(STRENGTH_POINTS) >= 2 && pointsAscend());

// The two points around the Elo, already clamped to the range, and how far
// the Elo lies from the lower one towards the upper one (0 to 1).
const StrengthPoint* upperPoint(int32_t elo, double& fraction) {
  const StrengthPoint* upper = STRENGTH_POINTS + 1;
  while (upper + 1 < std::end(STRENGTH_POINTS) && upper->elo < elo) ++upper;
  fraction = double(elo - upper[-1].elo) / double(upper->elo - upper[-1].elo);
  return upper;
}

}  // namespace

uint64_t strengthNodeBudget(int32_t elo) {
  double f;
  const StrengthPoint* upper = upperPoint(std::clamp(elo, MIN_ELO, MAX_ELO), f);
  const StrengthPoint& lower = upper[-1];
  return uint64_t(std::llround(lower.nodes * std::pow(upper->nodes / lower.nodes, f)));
}

int32_t strengthEvalNoise(int32_t elo) {
  double f;
  const StrengthPoint* upper = upperPoint(std::clamp(elo, MIN_ELO, MAX_ELO), f);
  const StrengthPoint& lower = upper[-1];
  return int32_t(std::lround(lower.noise + (upper->noise - lower.noise) * f));
}
