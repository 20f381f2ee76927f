/*
 * Checks the win, draw and loss figures, in thousandths, that are computed from a score and a
 * material count. A broad sweep compares results with each other, and the smaller tests then pin
 * level, winning and mate scores. The last test covers wdlMaterial, which counts the material of a
 * position on the same scale, from 0 for bare kings to 78 at the start.
 */
#include "search/wdl.h"

#include <gtest/gtest.h>

#include <memory>

#include "board/position.h"
#include "board/types.h"

namespace {

// Over every material and a sweep of scores: the three figures lie in
// [0, 1000] and add up to 1000, a higher score never lowers the win or
// raises the loss, and the side's view is the other side's mirrored.
TEST(WinDrawLoss, WellFormedMonotoneAndSymmetric) {
  for (int material = 0; material <= 100; ++material) {
    // Starts at the sweep's first score, so the first comparison is between equals; each material
    // gets its own start because figures are compared only within one material.
    WinDrawLoss before = winDrawLoss(-3000, material);
    for (int score = -3000; score <= 3000; score += 7) {
      SCOPED_TRACE(std::to_string(score) + " at material " + std::to_string(material));
      const WinDrawLoss w = winDrawLoss(score, material);
      for (int figure : {w.win, w.draw, w.loss}) {
        EXPECT_GE(figure, 0);
        EXPECT_LE(figure, 1000);
      }
      EXPECT_EQ(w.win + w.draw + w.loss, 1000);
      EXPECT_GE(w.win, before.win);
      EXPECT_LE(w.loss, before.loss);
      const WinDrawLoss mirrored = winDrawLoss(-score, material);
      EXPECT_EQ(mirrored.win, w.loss);
      EXPECT_EQ(mirrored.loss, w.win);
      before = w;
    }
  }
}

TEST(WinDrawLoss, LevelScoresDrawMoreInEndingsAndLargeOnesWin) {
  const WinDrawLoss opening = winDrawLoss(0, 78), ending = winDrawLoss(0, 12);
  EXPECT_EQ(opening.win, opening.loss);
  EXPECT_GT(ending.draw, opening.draw);
  EXPECT_GE(winDrawLoss(1500, 40).win, 990);
  EXPECT_EQ(winDrawLoss(TB_WIN_SCORE, 5).win, 1000);
}

TEST(WinDrawLoss, MateScoresAreSure) {
  struct Case {
    int score;
    int win, draw, loss;
  };
  // MATE_BOUND itself already counts as a mate, and material no longer matters from there on.
  const Case cases[] = {{MATE_SCORE - 1, 1000, 0, 0},
                        {MATE_BOUND, 1000, 0, 0},
                        {-(MATE_SCORE - 2), 0, 0, 1000},
                        {-MATE_BOUND, 0, 0, 1000}};
  for (const Case& c : cases) {
    for (int material : {0, 39, 78}) {
      const WinDrawLoss w = winDrawLoss(c.score, material);
      EXPECT_EQ(w.win, c.win) << c.score;
      EXPECT_EQ(w.draw, c.draw) << c.score;
      EXPECT_EQ(w.loss, c.loss) << c.score;
    }
  }
}

TEST(WinDrawLoss, MaterialCountsBothSides) {
  auto pos = std::make_unique<Position>();
  struct Case {
    const char* fen;
    int material;
  };
  // Pawns count 1, minor pieces 3, rooks 5 and queens 9: 39 a side at the start, and 9 + 5 + 1 =
  // 15 in the last case.
  const Case cases[] = {{"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 78},
                        {"8/8/8/8/8/8/8/K1k5 w - - 0 1", 0},
                        {"4k3/8/8/3q4/8/8/1P6/R3K3 b - - 0 1", 15}};
  for (const Case& c : cases) {
    ASSERT_TRUE(setFen(*pos, c.fen));
    EXPECT_EQ(wdlMaterial(*pos), c.material) << c.fen;
  }
}

}  // namespace
