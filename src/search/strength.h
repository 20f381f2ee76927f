#pragma once

#include <cstdint>

// The strength limit: a node budget per move that grows with the Elo asked
// for. Elo rises by about the same amount for every doubling of the nodes,
// so the budget is exponential in the Elo:
//   nodes = NODES_AT_MIN_ELO * 2 ^ ((elo - MIN_ELO) / ELO_PER_DOUBLING).
// Both numbers are a least-squares fit of games at 10+0.1 against a rated
// ladder, at budgets from 300 to 128,000 nodes; MAX_ELO is about the
// engine's full strength on that ladder at that clock (see the README).
constexpr int32_t MIN_ELO = 1350;
constexpr int32_t MAX_ELO = 2100;
constexpr int32_t DEFAULT_ELO = 1500;
constexpr double NODES_AT_MIN_ELO = 260.0;
constexpr double ELO_PER_DOUBLING = 76.0;

// The nodes a search at this Elo may spend; the Elo is clamped to the range.
uint64_t strengthNodeBudget(int32_t elo);
