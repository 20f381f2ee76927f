#pragma once

#include <cstdint>

#include "board/types.h"

// What the evaluation's term files share: the scratch record the terms pass
// on to each other, and the distance between squares they score by.

// Working record of one evaluation: attack maps and counters that later terms
// read from earlier ones. Zeroed at the start of every full evaluation.
struct EvalScratch {
  Bitboard attacks[PIECE_CODES];  // [WHITE], [BLACK]: per colour; [code]: per piece code
  Bitboard attacked2[2];
  int32_t minorOnRook[2];
  int32_t onQueen[2];
  int32_t majorOnMinor[2];
  int32_t minorOnMinor[2];
  int32_t kingAttackWeight[2];
  int32_t kingAttackers[2];
};

struct DistanceTable {
  int8_t value[100];
};

// Entry x is floor(sqrt(x)).
constexpr DistanceTable makeDistIndex() {
  DistanceTable t{};
  for (int x = 0; x < 100; ++x) {
    int root = 0;
    while ((root + 1) * (root + 1) <= x) ++root;
    t.value[x] = int8_t(root);
  }
  return t;
}

inline constexpr DistanceTable DistIndex = makeDistIndex();

// floor(sqrt(df * df + dr * dr)) of the file and rank differences: 0..9.
inline int kingDistance(Square a, Square b) {
  const int df = fileOf(a) - fileOf(b);
  const int dr = rowOf(a) - rowOf(b);
  return DistIndex.value[df * df + dr * dr];
}
