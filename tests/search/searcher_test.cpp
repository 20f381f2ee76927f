#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/position.h"
#include "board/tokens.h"
#include "board/zobrist.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "search/limits.h"
#include "search/searcher.h"
#include "search/think.h"
#include "search/tt.h"

namespace {

TEST(SearcherRecord, ConstructionDefaults) {
  auto s = std::make_unique<Searcher>();
  EXPECT_EQ(s->checkCounter, 1023u);
  EXPECT_EQ(s->flags.load(), 0);
  EXPECT_EQ(s->skillLevel, 20);
  EXPECT_EQ(s->tbProbeDepth, 0);
  EXPECT_EQ(s->helperCount, 0u);
  EXPECT_EQ(s->goSignal.load(), 0);
  EXPECT_FALSE(s->isMain);
  EXPECT_FALSE(s->searchThread);
  EXPECT_EQ(s->limits.softTime, 1000u);
  EXPECT_EQ(s->savedLimits.hardTime, 1000u);
  EXPECT_EQ(s->position.undoCount, 0);
  EXPECT_EQ(s->moveLists[MAX_PLY - 1].count, 0u);
  EXPECT_EQ(s->followUpHistory[PIECE_CODES - 1][63][PIECE_CODES - 1][63], 0);
  EXPECT_EQ(s->pawnTable.entries[PAWN_TABLE_SIZE - 1].key, 0u);
}

TEST(SearcherRecord, LateMoveReductions) {
  auto s = std::make_unique<Searcher>();
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(s->lmr[0][i], 0);
    EXPECT_EQ(s->lmr[i][0], 0);
    EXPECT_EQ(s->lmr[1][i], 0);
    EXPECT_EQ(s->lmr[i][1], 0);
  }
  EXPECT_EQ(s->lmr[63][63], 8);
  EXPECT_EQ(s->lmr[10][10], 3);
  // Where the rows of depth 3, 10 and 63 step up.
  struct Step {
    int depth, move, value;
  };
  for (Step c : {Step{3, 2, 1}, Step{3, 12, 1}, Step{3, 13, 2}, Step{10, 3, 1}, Step{10, 4, 2}, Step{10, 9, 2},
                 Step{10, 23, 3}, Step{10, 24, 4}, Step{63, 2, 2}, Step{63, 3, 2}, Step{63, 4, 3}, Step{63, 51, 7},
                 Step{63, 52, 8}})
    EXPECT_EQ(s->lmr[c.depth][c.move], c.value) << c.depth << "," << c.move;
}

class HelperTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(allocateClusters(65536));
  }
  void SetUp() override {
    clear(1);
    setStartPosition(main->position);
    main->isMain = true;
  }
  std::unique_ptr<Searcher> main = std::make_unique<Searcher>();
};

TEST_F(HelperTest, NewHelpersStartFromTheMainPosition) {
  ASSERT_TRUE(makeMove(main->position, makeMoveWord(52, 36, 0, 0, PAWN | WHITE)));
  setHelperCount(*main, 3);
  ASSERT_EQ(main->helperCount, 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(main->helpers[i].position.key, main->position.key);
    EXPECT_EQ(main->helpers[i].position.undoCount, main->position.undoCount);
    EXPECT_FALSE(main->helpers[i].isMain);
  }

  // The same count again keeps the helpers and what they hold.
  Searcher* before = main->helpers.get();
  main->helpers[1].history[0][1][2] = 77;
  setHelperCount(*main, 3);
  EXPECT_EQ(main->helpers.get(), before);
  EXPECT_EQ(main->helpers[1].history[0][1][2], 77);

  setHelperCount(*main, 0);
  EXPECT_EQ(main->helperCount, 0u);
  EXPECT_FALSE(main->helpers);
}

TEST_F(HelperTest, HelpersSearchUntilTheMainSearchFinishes) {
  setHelperCount(*main, 2);
  SearchLimits limits;
  ASSERT_TRUE(parseGoLimits(limits, splitTokens("go depth 7"), true));
  uint64_t nodes = think(*main, limits, 1, false, true);
  EXPECT_GT(nodes, 0u);
  for (uint32_t i = 0; i < 2; ++i) {
    Searcher& helper = main->helpers[i];
    EXPECT_EQ(helper.goSignal.load(), 0) << "helper " << i << " still searching";
    EXPECT_GT(helper.nodes.load(), 0u) << "helper " << i << " never searched";
    EXPECT_TRUE(helper.flags.load() & FLAG_HALT);
  }
}

}  // namespace
