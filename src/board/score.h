#pragma once

#include <cstdint>

// A tapered score: its middle-game and endgame halves, which the evaluation
// blends by the game phase.
struct ScorePair {
  int32_t mid;
  int32_t end;
};

constexpr ScorePair operator+(ScorePair a, ScorePair b) { return {a.mid + b.mid, a.end + b.end}; }
constexpr ScorePair operator-(ScorePair a, ScorePair b) { return {a.mid - b.mid, a.end - b.end}; }
constexpr ScorePair operator*(int k, ScorePair a) { return {k * a.mid, k * a.end}; }
inline ScorePair& operator+=(ScorePair& a, ScorePair b) { return a = a + b; }
inline ScorePair& operator-=(ScorePair& a, ScorePair b) { return a = a - b; }
