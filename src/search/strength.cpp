#include "search/strength.h"

#include <algorithm>
#include <cmath>

uint64_t strengthNodeBudget(int32_t elo) {
  const double doublings = double(std::clamp(elo, MIN_ELO, MAX_ELO) - MIN_ELO) / ELO_PER_DOUBLING;
  return uint64_t(std::llround(NODES_AT_MIN_ELO * std::exp2(doublings)));
}
