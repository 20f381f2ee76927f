// ThreadSanitizer checks these tests: helper threads search beside the main one.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/position.h"
#include "board/tokens.h"
#include "board/zobrist.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/reduction.h"
#include "search/searcher.h"
#include "search/tt.h"

namespace {

// Pins: the values a new Searcher starts with are given, not derived from
// its initialisers, so that a change to one fails here as the change of
// behaviour it is (the clock is read at the first stop test, full strength,
// one-second budgets).
TEST(SearcherRecord, StartValuesArePinned) {
  auto s = std::make_unique<Searcher>();
  EXPECT_EQ(s->checkCounter, 1023u);
  EXPECT_EQ(s->flags.load(), 0);
  EXPECT_EQ(s->skillLevel, 20);
  EXPECT_EQ(s->tbProbeDepth, 0);
  EXPECT_EQ(s->helperCount, 0u);
  EXPECT_FALSE(s->isMain);
  EXPECT_EQ(s->limits.softTime, 1000u);
  EXPECT_EQ(s->limits.hardTime, 1000u);
}

// Construction starts no thread and clears every table, whatever the
// memory it was given held: the last entry of each stands for the table.
TEST(SearcherRecord, ConstructionClearsEveryTable) {
  auto s = std::make_unique<Searcher>();
  EXPECT_FALSE(s->thread.busy.load());
  EXPECT_EQ(s->position.undoCount, 0);
  EXPECT_EQ(s->moveLists[MAX_PLY - 1].count, 0u);
  EXPECT_EQ(s->followUpHistory[PIECE_CODES - 1][63][PIECE_CODES - 1][63], 0);
  EXPECT_EQ(s->pawnTable.entries[PAWN_TABLE_SIZE - 1].key, 0u);
}

// Pins: the table the Searcher fills at construction, by given rows: row 0,
// row 1, column 0 and column 1 hold 0, and rows 3, 10 and 63 step up at the
// given move numbers. A wrong table is reported by its first wrong row.
TEST(SearcherRecord, LateMoveReductionRows) {
  auto s = std::make_unique<Searcher>();
  // Each step: from this move number on, the row holds this reduction.
  struct Step {
    int move;
    int reduction;
  };
  struct Row {
    int depth;
    std::vector<Step> steps;
  };
  const Row rows[] = {
      {0, {}},
      {1, {}},
      {3, {{2, 1}, {13, 2}}},
      {10, {{2, 1}, {4, 2}, {10, 3}, {24, 4}}},
      {63, {{2, 2}, {4, 3}, {6, 4}, {11, 5}, {18, 6}, {30, 7}, {52, 8}}},
  };
  auto text = [](const std::vector<int32_t>& row) {
    std::string line;
    for (int32_t r : row) line += std::to_string(r) + " ";
    return line;
  };
  for (const Row& row : rows) {
    std::vector<int32_t> expected, actual(s->lmr[row.depth], s->lmr[row.depth] + LMR_TABLE_SIZE);
    int reduction = 0;
    size_t next = 0;
    for (int m = 0; m < LMR_TABLE_SIZE; ++m) {
      if (next < row.steps.size() && row.steps[next].move == m) reduction = row.steps[next++].reduction;
      expected.push_back(reduction);
    }
    ASSERT_EQ(text(actual), text(expected)) << "row " << row.depth << ", by move number from 0";
  }
  for (int depth = 0; depth < LMR_TABLE_SIZE; ++depth)
    ASSERT_TRUE(s->lmr[depth][0] == 0 && s->lmr[depth][1] == 0) << "row " << depth << ", moves 0 and 1";
}

class HelperTest : public ::testing::Test {
 protected:
  // One table serves the whole suite: 65536 clusters of 64 bytes are 4 MB.
  static void SetUpTestSuite() { ASSERT_TRUE(allocateClusters(65536)); }
  void SetUp() override {
    // The table outlives each test, so entries stored by an earlier search are dropped here.
    clear(1);
    setStartPosition(main->position);
    main->isMain = true;
  }
  std::unique_ptr<Searcher> main = std::make_unique<Searcher>();
};

TEST_F(HelperTest, NewHelpersStartFromTheMainPosition) {
  // A move is played first because helpers that merely set up the start position would otherwise
  // pass the key comparison.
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
  // The pointer alone would not reveal helpers reset in place; this mark in a helper's own history
  // does.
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
  // The call has to wait for the helpers before it returns: the checks below read their state with
  // no further waiting, and a busy helper fails the test.
  uint64_t nodes = searchOnThisThread(*main, limits, true);
  EXPECT_GT(nodes, 0u);
  for (uint32_t i = 0; i < 2; ++i) {
    Searcher& helper = main->helpers[i];
    EXPECT_FALSE(helper.thread.busy.load()) << "helper " << i << " still searching";
    EXPECT_GT(helper.nodes.load(), 0u) << "helper " << i << " never searched";
    EXPECT_TRUE(helper.flags.load() & FLAG_HALT);
  }
}

}  // namespace
