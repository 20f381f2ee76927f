// ThreadSanitizer checks these tests: the new game clears helpers that have threads of their own.
#include <gtest/gtest.h>

#include <memory>

#include "board/position.h"
#include "board/types.h"
#include "search/control.h"
#include "search/searcher.h"
#include "search/tt.h"
#include "uci/search_commands.h"

namespace {

// A new game starts every Searcher, helpers included, without what the game
// before left in its ordering tables and stacks.
TEST(NewGame, ClearsTheOrderingTablesOfEverySearcher) {
  ASSERT_TRUE(allocateClusters(65536));
  auto main = std::make_unique<Searcher>();
  setStartPosition(main->position);
  setHelperCount(*main, 2);
  const Move m = makeMoveWord(52, 36, 0, 0, PAWN | WHITE);
  for (Searcher* s : {main.get(), &main->helpers[0], &main->helpers[1]}) {
    s->history[WHITE][52][36] = 50;
    s->killers[3][1] = m;
    s->counterMoveHistory[PAWN][36][KNIGHT][21] = 60;
    s->followUpHistory[PAWN][36][BISHOP][26] = 70;
    s->moveStack[4] = m;
    s->movedPiece[4] = PAWN;
    s->evalStack[4] = 30;
    s->pvLength[4] = 3;
  }
  newGameCommand(*main);
  for (Searcher* s : {main.get(), &main->helpers[0], &main->helpers[1]}) {
    const char* who = s == main.get() ? "main" : "helper";
    EXPECT_EQ(s->history[WHITE][52][36], 0) << who;
    EXPECT_EQ(s->killers[3][1], MOVE_NONE) << who;
    EXPECT_EQ(s->counterMoveHistory[PAWN][36][KNIGHT][21], 0) << who;
    EXPECT_EQ(s->followUpHistory[PAWN][36][BISHOP][26], 0) << who;
    EXPECT_EQ(s->moveStack[4], MOVE_NONE) << who;
    EXPECT_EQ(s->movedPiece[4], 0) << who;
    EXPECT_EQ(s->evalStack[4], 0) << who;
    EXPECT_EQ(s->pvLength[4], 0) << who;
  }
  setHelperCount(*main, 0);
}

}  // namespace
