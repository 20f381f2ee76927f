/*
 * Plays each row's moves from its FEN, calls gameResult and checks the return value, the four
 * outputs and that the position is unchanged. The rows cover mate, stalemate and draws by
 * material, move count and repetition, next to positions where play goes on.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/gameresult.h"
#include "board_helpers.h"

namespace {

TEST(GameResult, Table) {
  struct Case {
    const char* fen;
    const char* moves;
    bool over;
    const char* result;
    const char* comment;
    // Stops at two: the start position has 20 legal moves but expects 2.
    int legalCount;
    const char* legalMove;  // "" when no legal move is recorded
  };
  // Mate outranks the fifty-move draw: a mated position with the clock at 100 still gives 0-1.
  // Four knight moves bring the start position back for its second occurrence, which ends nothing;
  // eight bring the third and the draw.
  const Case cases[] = {
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "", true, "0-1", "{Black mates}", 0, ""},
      {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "", true, "1-0", "{White mates}", 0, ""},
      {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "", true, "1/2-1/2", "{Stalemate}", 0, ""},
      {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", "", true, "1/2-1/2", "{Insufficient material}", 2, "f1d2"},
      {"4k3/8/8/8/8/8/8/3bKB2 b - - 0 1", "", true, "1/2-1/2", "{Insufficient material}", 2, "d1c2"},
      // Knight against knight and bishop against knight can still be mated.
      {"k7/n1K5/1N6/8/8/8/8/8 b - - 0 1", "", true, "1-0", "{White mates}", 0, ""},
      {"k1B5/n1K5/8/8/8/8/8/8 w - - 0 1", "", false, "", "", 2, "c8g4"},
      {START_FEN, "", false, "", "", 2, "h2h4"},
      {"7k/8/8/8/8/8/1q6/K7 w - - 0 1", "", false, "", "", 1, "a1b2"},
      {"4k3/8/8/8/8/8/8/R3K3 w - - 100 1", "", true, "1/2-1/2", "{Fifty moves rule}", 2, "a1c1"},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 100 3", "", true, "0-1", "{Black mates}", 0, ""},
      {START_FEN, "g1f3 g8f6 f3g1 f6g8", false, "", "", 2, "h2h4"},
      {START_FEN, "g1f3 g8f6 f3g1 f6g8 g1f3 g8f6 f3g1 f6g8", true, "1/2-1/2", "{Threefold repetition}", 2, "h2h4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " moves " + c.moves);
    auto pos = positionFrom(c.fen);
    play(*pos, c.moves);
    auto before = std::make_unique<Position>(*pos);
    // The marker text shows that both strings keep their old contents while the game goes on; the
    // legal count is filled in either way.
    std::string result = "untouched", comment = "untouched";
    int legalCount = -1;
    Move legalMove = MOVE_NONE;
    EXPECT_EQ(gameResult(*pos, result, comment, legalCount, legalMove), c.over);
    EXPECT_EQ(result, c.over ? c.result : "untouched");
    EXPECT_EQ(comment, c.over ? c.comment : "untouched");
    EXPECT_EQ(legalCount, c.legalCount);
    EXPECT_EQ(legalMove == MOVE_NONE ? std::string() : moveToUci(legalMove), c.legalMove);
    EXPECT_TRUE(samePosition(*pos, *before));
  }
}

}  // namespace
