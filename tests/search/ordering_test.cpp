// ThreadSanitizer checks these tests: clearing reaches helpers that have threads of their own.
#include <gtest/gtest.h>

#include <memory>

#include "search/control.h"
#include "search/ordering.h"
#include "search/searcher.h"

namespace {

// White moves on an otherwise unused board: ordering reads only the move
// words, the side to move and the Searcher's tables.
const Move QUIET_A = makeMoveWord(52, 44, 0, 0, PAWN | WHITE);    // e2e3
// Squares count along each rank from a8 = 0 down to h1 = 63, so 62 is g1 and 45 is f3.
const Move QUIET_B = makeMoveWord(62, 45, 0, 0, KNIGHT | WHITE);  // g1f3
const Move QUIET_C = makeMoveWord(57, 42, 0, 0, KNIGHT | WHITE);  // b1c3
const Move QUIET_D = makeMoveWord(51, 35, 0, 0, PAWN | WHITE);    // d2d4
// The third argument is the piece promoted to and the fourth the piece captured, 0 where there is
// none; here e4 takes d5.
const Move PAWN_TAKES_QUEEN = makeMoveWord(36, 27, 0, QUEEN | BLACK, PAWN | WHITE);
const Move QUEEN_TAKES_PAWN = makeMoveWord(59, 11, 0, PAWN | BLACK, QUEEN | WHITE);
const Move KING_TAKES_PAWN = makeMoveWord(60, 52, 0, PAWN | BLACK, KING | WHITE);
const Move PROMOTION = makeMoveWord(8, 0, QUEEN | WHITE, 0, PAWN | WHITE);
const Move PROMOTION_CAPTURE = makeMoveWord(8, 1, KNIGHT | WHITE, ROOK | BLACK, PAWN | WHITE);

// Previous moves on the stack (Black's reply, then White's move before it).
const Move BLACK_REPLY = makeMoveWord(12, 28, 0, 0, PAWN | BLACK);   // e7e5
const Move WHITE_BEFORE = makeMoveWord(53, 37, 0, 0, PAWN | WHITE);  // f2f4

MoveList listOf(std::initializer_list<Move> moves) {
  MoveList list;
  list.count = 0;
  for (Move m : moves) list.add(m);
  return list;
}

// Each test gets its own fixture and so a new Searcher, whose tables the tests expect to start at
// zero. The accessors return references, so the same call seeds an entry before scoring and reads
// it back after an update.
class OrderingTest : public ::testing::Test {
 protected:
  void SetUp() override { s->position.stm = WHITE; }

  // Stacks a previous move and the move before it for a node at ply.
  void setLine(int ply) {
    // ply must be at least 2, because the older move goes to index ply - 2. Both arrays are filled
    // because the continuation tables are keyed by the moved piece as well as its destination
    // square.
    s->moveStack[ply - 1] = BLACK_REPLY;
    s->movedPiece[ply - 1] = PAWN | BLACK;
    s->moveStack[ply - 2] = WHITE_BEFORE;
    s->movedPiece[ply - 2] = PAWN | WHITE;
  }
  int32_t& butterfly(Move m) { return s->history[WHITE][moveFrom(m)][moveTo(m)]; }
  // Keyed by the piece and destination of the previous move, then those of the move itself. The
  // first pair is fixed to BLACK_REPLY, so this matches an update or a score only after setLine
  // for the same ply.
  int32_t& counter(Move m) { return s->counterMoveHistory[PAWN | BLACK][moveTo(BLACK_REPLY)][movePiece(m)][moveTo(m)]; }
  int32_t& followUp(Move m) { return s->followUpHistory[PAWN | WHITE][moveTo(WHITE_BEFORE)][movePiece(m)][moveTo(m)]; }

  std::unique_ptr<Searcher> s = std::make_unique<Searcher>();
};

// The table move is swapped with entry 0, not shifted in: QUIET_D leaves index 5, QUIET_A lands
// there and still gets its own score, and the entries between keep their places.
TEST_F(OrderingTest, TableMoveTakesSlotZeroAndTheFirstMoveItsPlace) {
  MoveList list = listOf({QUIET_A, QUIET_B, PAWN_TAKES_QUEEN, QUIET_C, PROMOTION, QUIET_D});
  scoreMoves(*s, list, QUIET_D, 4);
  EXPECT_EQ(list.entries[0].move, QUIET_D);
  EXPECT_EQ(list.entries[0].score, TT_MOVE_SCORE);
  EXPECT_EQ(list.entries[5].move, QUIET_A);
  EXPECT_EQ(list.entries[5].score, 0);
  EXPECT_EQ(list.entries[2].move, PAWN_TAKES_QUEEN);
}

TEST_F(OrderingTest, TableMoveAbsentFromTheListChangesNothing) {
  MoveList list = listOf({QUIET_A, PAWN_TAKES_QUEEN});
  scoreMoves(*s, list, QUIET_D, 4);
  EXPECT_EQ(list.entries[0].move, QUIET_A);
  EXPECT_EQ(list.entries[1].move, PAWN_TAKES_QUEEN);
  EXPECT_NE(list.entries[0].score, TT_MOVE_SCORE);
  EXPECT_NE(list.entries[1].score, TT_MOVE_SCORE);
}

TEST_F(OrderingTest, ScoresByKindOfMove) {
  const int ply = 4;
  setLine(ply);
  s->killers[ply][1] = QUIET_B;
  butterfly(QUIET_B) = 9000;  // a killer's history does not count
  butterfly(QUIET_C) = 70;
  counter(QUIET_C) = -300;
  followUp(QUIET_C) = 25;
  // The expected values are spelled out as gain * 10 + 6000000 - mover, with pawn 100, knight 310,
  // rook 500, queen 1000 and king 20000. A promotion counts the new piece as gain, so a knight
  // promotion taking a rook gives 8100 + 6000000 - 100 = 6008000. A quiet move scores 100 times
  // its butterfly entry plus both continuation entries: 7000 - 300 + 25 = 6725.
  struct Case {
    Move move;
    int32_t score;
  } cases[] = {
      {PAWN_TAKES_QUEEN, 1000 * 10 + 6000000 - 100},
      {QUEEN_TAKES_PAWN, 100 * 10 + 6000000 - 1000},
      {KING_TAKES_PAWN, 100 * 10 + 6000000 - 20000},  // still above every killer
      {PROMOTION, 1000 * 10 + 6000000 - 100},
      {PROMOTION_CAPTURE, (500 + 310) * 10 + 6000000 - 100},
      {QUIET_B, KILLER_SCORE},
      {QUIET_C, 70 * 100 - 300 + 25},
      {QUIET_A, 0},
  };
  MoveList list;
  list.count = 0;
  for (const Case& c : cases) list.add(c.move);
  // With no table move nothing is swapped, so entry i still belongs to cases[i].
  scoreMoves(*s, list, MOVE_NONE, ply);
  for (uint64_t i = 0; i < list.count; ++i) EXPECT_EQ(list.entries[i].score, cases[i].score) << "entry " << i;
  EXPECT_GT(list.entries[2].score, KILLER_SCORE);
}

TEST_F(OrderingTest, ContinuationHistoriesNeedTheirMoves) {
  setLine(2);
  counter(QUIET_C) = 40;
  followUp(QUIET_C) = 2;
  MoveList list = listOf({QUIET_C});
  scoreMoves(*s, list, MOVE_NONE, 2);
  EXPECT_EQ(list.entries[0].score, 42);
  // Only the move word changes; movedPiece keeps its pawn. The follow-up share of 2 drops out and
  // the counter-move share of 40 remains.
  s->moveStack[0] = MOVE_NONE;  // no move two plies back
  scoreMoves(*s, list, MOVE_NONE, 2);
  EXPECT_EQ(list.entries[0].score, 40);
  s->moveStack[0] = WHITE_BEFORE;
  s->moveStack[1] = MOVE_NONE;  // a null move one ply back
  scoreMoves(*s, list, MOVE_NONE, 2);
  EXPECT_EQ(list.entries[0].score, 2);
}

TEST_F(OrderingTest, PickTakesTheBestRemainingMoveEarlierOnTies) {
  // The equal best scores come in list order; the swaps of each pass reorder
  // the untried tail, which puts C before A.
  MoveList list = listOf({QUIET_A, QUIET_B, QUIET_C, QUIET_D});
  const int32_t scores[] = {5, 9, 5, 9};
  for (int i = 0; i < 4; ++i) list.entries[i].score = scores[i];
  Move order[4];
  // The index must rise from 0, since each call settles slot i from the entries at i and beyond.
  // The first pass leaves B A C D, the second swaps A with D to give B D C A, and the tie at 5
  // then goes to C.
  for (int i = 0; i < 4; ++i) order[i] = pickMove(list, i);
  EXPECT_EQ(order[0], QUIET_B);
  EXPECT_EQ(order[1], QUIET_D);
  EXPECT_EQ(order[2], QUIET_C);
  EXPECT_EQ(order[3], QUIET_A);
}

TEST_F(OrderingTest, TableMoveIsPickedWithoutAPass) {
  MoveList list = listOf({QUIET_A, QUIET_B, QUIET_C});
  list.entries[0].score = TT_MOVE_SCORE;
  list.entries[1].score = 1;
  // A higher score than the table move's sits in the tail, so a full pass would return QUIET_C;
  // getting QUIET_A shows that slot 0 was taken without comparing.
  list.entries[2].score = TT_MOVE_SCORE + 1;
  EXPECT_EQ(pickMove(list, 0), QUIET_A);
  EXPECT_EQ(list.entries[2].move, QUIET_C);  // the tail is left as it was
}

TEST_F(OrderingTest, CutoffAtDepth10RewardsTheMoveAndPenalisesTheOthers) {
  setLine(5);
  const Move quiets[] = {QUIET_A, QUIET_B, QUIET_C, QUIET_D};
  // The cut-off move is itself in the list of tried quiets, and is rewarded there while the others
  // are penalised. The bonus is 32 * depth * depth, here 32 * 100 = 3200.
  updateQuietHistories(*s, QUIET_D, 10, 5, quiets, 4);
  EXPECT_EQ(butterfly(QUIET_D), 3200);
  for (Move m : {QUIET_A, QUIET_B, QUIET_C}) EXPECT_EQ(butterfly(m), -3200);
  EXPECT_EQ(counter(QUIET_D), 3200);
  EXPECT_EQ(followUp(QUIET_A), -3200);
  // A second identical cut-off: 3200 + 3200 - 3200 * 100 / 512.
  updateQuietHistories(*s, QUIET_D, 10, 5, quiets, 4);
  EXPECT_EQ(butterfly(QUIET_D), 5775);
  // The decay follows the sign of the entry, so penalties mirror rewards: -3200 - 3200 + 625 =
  // -5775.
  EXPECT_EQ(butterfly(QUIET_A), -5775);
}

TEST_F(OrderingTest, BonusIsCappedAfterTheFirstButterflyUpdate) {
  setLine(3);
  const Move quiets[] = {QUIET_A, QUIET_B};
  // Depth 25 gives 32 * 625 = 20000. The first quiet in the list takes that in full in all three
  // tables; the next one gets the cap, 12800 = 32 * 400. The order of the list therefore affects
  // the result. The entries start at zero, so no decay blurs the numbers.
  updateQuietHistories(*s, QUIET_B, 25, 3, quiets, 2);
  EXPECT_EQ(butterfly(QUIET_A), -20000);
  EXPECT_EQ(counter(QUIET_A), -20000);
  EXPECT_EQ(followUp(QUIET_A), -20000);
  EXPECT_EQ(butterfly(QUIET_B), 12800);
  EXPECT_EQ(counter(QUIET_B), 12800);
  EXPECT_EQ(followUp(QUIET_B), 12800);
}

TEST_F(OrderingTest, OvershootingDeepUpdateWrapsIn32Bits) {
  setLine(3);
  butterfly(QUIET_A) = 2000000;
  const Move quiets[] = {QUIET_A};
  // 2000000 x 1600 wraps to -1094967296; / 512 = -2138608.
  updateQuietHistories(*s, QUIET_A, 40, 3, quiets, 1);
  // The 51200 is the uncapped bonus 32 * 1600, as this is the first move in the list. The wrapped
  // quotient is negative, so subtracting it adds 2138608 and the entry ends at 4189808.
  EXPECT_EQ(butterfly(QUIET_A), 2000000 + 51200 + 2138608);
}

TEST_F(OrderingTest, KillersChangeAtEveryPlyHistoriesFromPlyThree) {
  setLine(3);
  const Move quiets[] = {QUIET_A, QUIET_B};
  // At ply 2 only the killer slot changes. The same call at ply 3 also moves the histories, by 32
  // * 36 = 1152 either way.
  updateQuietHistories(*s, QUIET_B, 6, 2, quiets, 2);
  EXPECT_EQ(s->killers[2][0], QUIET_B);
  EXPECT_EQ(butterfly(QUIET_B), 0);
  EXPECT_EQ(butterfly(QUIET_A), 0);
  EXPECT_EQ(counter(QUIET_B), 0);

  updateQuietHistories(*s, QUIET_B, 6, 3, quiets, 2);
  EXPECT_EQ(s->killers[3][0], QUIET_B);
  EXPECT_EQ(butterfly(QUIET_B), 32 * 36);
  EXPECT_EQ(butterfly(QUIET_A), -32 * 36);
  EXPECT_EQ(counter(QUIET_B), 32 * 36);
}

TEST_F(OrderingTest, NewKillerPushesTheOldOneToSlotOne) {
  const Move one[] = {QUIET_A};
  updateQuietHistories(*s, QUIET_A, 3, 1, one, 1);
  // QUIET_C was tried but did not cut, so it must not become a killer. Repeating the cut-off with
  // QUIET_B must not shift the slots again, or both would hold QUIET_B and QUIET_A would be lost.
  const Move two[] = {QUIET_C, QUIET_B};
  updateQuietHistories(*s, QUIET_B, 3, 1, two, 2);
  EXPECT_EQ(s->killers[1][0], QUIET_B);
  EXPECT_EQ(s->killers[1][1], QUIET_A);
  updateQuietHistories(*s, QUIET_B, 3, 1, two, 2);  // already killer 0: unchanged
  EXPECT_EQ(s->killers[1][0], QUIET_B);
  EXPECT_EQ(s->killers[1][1], QUIET_A);
}

TEST_F(OrderingTest, ClearingReachesEveryHelper) {
  // The helpers must exist before their addresses are taken below. All three searchers are then
  // seeded with non-zero values, while the clearing calls get only the main one and have to reach
  // the helpers through it.
  setHelperCount(*s, 2);
  for (Searcher* t : {s.get(), &s->helpers[0], &s->helpers[1]}) {
    t->history[BLACK][3][4] = 77;
    t->killers[9][1] = QUIET_A;
    t->counterMoveHistory[2][3][4][5] = 11;
  }
  clearHistory(*s);
  clearKillers(*s);
  for (Searcher* t : {s.get(), &s->helpers[0], &s->helpers[1]}) {
    EXPECT_EQ(t->history[BLACK][3][4], 0);
    EXPECT_EQ(t->killers[9][1], MOVE_NONE);
    EXPECT_EQ(t->counterMoveHistory[2][3][4][5], 11);  // not part of these two tables
  }
}

}  // namespace
