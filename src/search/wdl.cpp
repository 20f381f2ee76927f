/*
 * Turns a score into win, draw and loss chances in per mille: the weighted piece count sets the
 * offset and width of two mirrored logistic curves, and the draw takes what they leave.
 */
#include "search/wdl.h"

#include <algorithm>
#include <cmath>

#include "board/types.h"

namespace {

// The model: a = WDL_A_BARE + WDL_A_PER_MATERIAL * m and b = WDL_B_BARE +
// WDL_B_PER_MATERIAL * m, with m the material within WDL_MATERIAL_LOW and
// WDL_MATERIAL_HIGH, divided by WDL_MATERIAL_HIGH (the starting material).
constexpr double WDL_A_BARE = 232.53;
constexpr double WDL_A_PER_MATERIAL = -188.49;
constexpr double WDL_B_BARE = 107.19;
constexpr double WDL_B_PER_MATERIAL = 59.15;
constexpr int WDL_MATERIAL_LOW = 10;
constexpr int WDL_MATERIAL_HIGH = 78;

// Adjacent codes share a weight; the starting pieces give 16 + 24 + 20 + 18 = 78.
constexpr int MaterialOfType[PIECE_CODES] = {0, 0, 1, 1, 3, 3, 3, 3, 5, 5, 9, 9, 0, 0};

double logistic(double x) { return 1.0 / (1.0 + std::exp(-x)); }

}  // namespace

int wdlMaterial(const Position& pos) {
  int material = 0;
  for (int code = 0; code < PIECE_CODES; ++code) material += MaterialOfType[code] * pos.count[code];
  return material;
}

WinDrawLoss winDrawLoss(int score, int material) {
  if (score >= MATE_BOUND) return {1000, 0, 0};
  if (score <= -MATE_BOUND) return {0, 0, 1000};
  // Clamping holds m between 10/78 and 1, so b stays positive as a divisor.
  const double m = double(std::clamp(material, WDL_MATERIAL_LOW, WDL_MATERIAL_HIGH)) / WDL_MATERIAL_HIGH;
  const double a = WDL_A_BARE + WDL_A_PER_MATERIAL * m;
  const double b = WDL_B_BARE + WDL_B_PER_MATERIAL * m;
  // At score 0 and material 78, a is 44.04 and b 166.34, giving 434, 132, 434.
  const int win = int(std::lround(1000 * logistic((score - a) / b)));
  // The cap keeps the draw from going negative, even with constants that made a negative.
  const int loss = std::min(int(std::lround(1000 * logistic((-score - a) / b))), 1000 - win);
  return {win, 1000 - win - loss, loss};
}
