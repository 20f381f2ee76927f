#pragma once

#include <cstdint>
#include <iterator>

// The strength limit: a node budget per move that grows with the Elo asked
// for, and below the smallest budget a noise on the static evaluation that
// grows as the Elo falls. Elo rises by a roughly fixed amount for every
// doubling of the nodes, less at the top, so the budget is read from a few
// points, geometric in between: at an Elo a fraction f of the way from one
// point to the next, it is lower * (upper / lower) ^ f. The points from 1350
// to 2100 lie on a least-squares fit, quadratic in the log of the nodes, of
// games at 10+0.1 against a rated ladder at budgets from 300 to 200,000
// nodes: about 108 Elo per doubling at 1350 and 68 at 2100. The two points
// above it are what the ladder measured at 300,000 and 600,000 nodes; the
// top one is about what a move gets from a 10+0.1 clock, so there the clock
// ends many searches first (see the README).
//
// Fewer nodes than the smallest budget weaken no further: the first
// iteration alone plays as well. Below it every search keeps that budget
// and its static evaluations carry a noise of up to the point's amplitude
// (centipawns), which falls linearly to none at the smallest budget's
// point: small differences are misjudged more and more, and at the largest
// amplitudes material is missed now and then. The two amplitudes lie on a
// weighted least-squares line through games at 10+0.1 against the ladder at
// its floor of 1320, 80 at each of 100, 125, 250 and 300 centipawns: about
// 1.4 Elo lost per centipawn of amplitude.
struct StrengthPoint {
  int32_t elo;
  double nodes;
  int32_t noise;
};

constexpr double SMALLEST_BUDGET = 333;
constexpr int32_t NOISE_AT_1000 = 270;
constexpr int32_t NOISE_AT_1200 = 130;

constexpr StrengthPoint STRENGTH_POINTS[] = {
    {1000, SMALLEST_BUDGET, NOISE_AT_1000},
    {1200, SMALLEST_BUDGET, NOISE_AT_1200},
    {1350, SMALLEST_BUDGET, 0},
    {1650, 2617, 0},
    {1900, 19023, 0},
    {2100, 122097, 0},
    {2200, 300000, 0},
    {2300, 600000, 0},
};

constexpr int32_t MIN_ELO = STRENGTH_POINTS[0].elo;
constexpr int32_t MAX_ELO = std::end(STRENGTH_POINTS)[-1].elo;
constexpr int32_t DEFAULT_ELO = 1500;

// The nodes a search at this Elo may spend; the Elo is clamped to the range.
uint64_t strengthNodeBudget(int32_t elo);
// The amplitude of the evaluation noise at this Elo (0 from the smallest
// budget's point up); the Elo is clamped to the range.
int32_t strengthEvalNoise(int32_t elo);

// The noise of one position's static evaluation, in [-amplitude, amplitude]:
// a hash of the position's key and the search's seed, so that within a
// search a position always gets the same value (its table entries agree)
// and searches with other seeds misjudge other positions. The value is the
// sum of two uniform halves of the hash: most positions are misjudged a
// little and few by nearly the whole amplitude, and the sum stays bounded.
inline int32_t evalNoise(uint64_t key, uint64_t seed, int32_t amplitude) {
  uint64_t h = key ^ seed;
  h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
  h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
  h ^= h >> 31;
  const uint64_t span = uint64_t(amplitude) + 1;
  const int64_t low = int64_t((uint64_t(uint32_t(h)) * span) >> 32);
  const int64_t high = int64_t(((h >> 32) * span) >> 32);
  return int32_t(low + high - amplitude);
}
