#pragma once

#include <cstdint>
#include <iterator>

// The strength limit: a node budget per move that grows with the Elo asked
// for. Elo rises by a roughly fixed amount for every doubling of the nodes,
// less at the top, so the budget is read from a few points, geometric in
// between: at an Elo a fraction f of the way from one point to the next, it
// is lower * (upper / lower) ^ f. The points up to 2100 lie on a
// least-squares fit, quadratic in the log of the nodes, of games at 10+0.1
// against a rated ladder at budgets from 300 to 200,000 nodes: about 108
// Elo per doubling at 1350 and 68 at 2100. The two points above it are
// what the ladder measured at 300,000 and 600,000 nodes; the top one is
// about what a move gets from a 10+0.1 clock, so there the clock ends many
// searches first (see the README).
struct StrengthPoint {
  int32_t elo;
  double nodes;
};

constexpr StrengthPoint STRENGTH_POINTS[] = {
    {1350, 333}, {1650, 2617}, {1900, 19023}, {2100, 122097}, {2200, 300000}, {2300, 600000},
};

constexpr int32_t MIN_ELO = STRENGTH_POINTS[0].elo;
constexpr int32_t MAX_ELO = std::end(STRENGTH_POINTS)[-1].elo;
constexpr int32_t DEFAULT_ELO = 1500;

// The nodes a search at this Elo may spend; the Elo is clamped to the range.
uint64_t strengthNodeBudget(int32_t elo);
