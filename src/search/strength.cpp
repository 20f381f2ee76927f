/*
 * Turns an Elo into a node budget by geometric interpolation between neighbouring strength points,
 * whose order is checked at compile time.
 */
#include "search/strength.h"

#include <algorithm>
#include <cmath>

namespace {

// More Elo must always buy more nodes.
constexpr bool pointsAscend() {
  for (size_t i = 1; i < std::size(STRENGTH_POINTS); ++i)
    if (STRENGTH_POINTS[i].elo <= STRENGTH_POINTS[i - 1].elo ||
        STRENGTH_POINTS[i].nodes <= STRENGTH_POINTS[i - 1].nodes)
      return false;
  return true;
}
static_assert(std::size(STRENGTH_POINTS) >= 2 && pointsAscend());

}  // namespace

uint64_t strengthNodeBudget(int32_t elo) {
  elo = std::clamp(elo, MIN_ELO, MAX_ELO);
  const StrengthPoint* upper = STRENGTH_POINTS + 1;
  while (upper + 1 < std::end(STRENGTH_POINTS) && upper->elo < elo) ++upper;
  const StrengthPoint& lower = upper[-1];
  // The clamp keeps f within 0 to 1. Elo 1500 lies between 1350 and 1650, so f is 0.5 and the
  // budget is 333 * sqrt(2617 / 333), rounded to 934.
  const double f = double(elo - lower.elo) / double(upper->elo - lower.elo);
  return uint64_t(std::llround(lower.nodes * std::pow(upper->nodes / lower.nodes, f)));
}
