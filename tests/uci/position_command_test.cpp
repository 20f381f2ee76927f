// ThreadSanitizer checks these tests: an engine process sets up the positions of its helpers.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "board/attacks.h"
#include "board/movetext.h"
#include "board/position.h"
#include "board/tokens.h"
#include "board/zobrist.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "search/control.h"
#include "search/searcher.h"
#include "support/engine_process.h"
#include "uci/position_command.h"

namespace {

const std::string AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
const std::string NineQueens = "qqqqqqqq/q3k3/8/8/8/8/Q3K3/QQQQQQQQ w - - 0 1";

// Knights out and back, 1250 times: 5,000 reversible moves.
std::string knightShuffle() {
  std::string moves;
  for (int i = 0; i < 1250; ++i) moves += " Nf3 Nf6 Ng1 Ng8";
  return moves;
}

class PositionCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { setStartPosition(main->position); }

  void run(const std::string& line) { positionCommand(*main, splitTokens(line)); }

  // The board, rule state and key agree with the FEN, on every Searcher.
  void expectEverywhere(const std::string& fen) {
    auto expected = std::make_unique<Position>();
    ASSERT_TRUE(setFen(*expected, fen)) << fen;
    expectSame(main->position, *expected, "main");
    for (uint32_t i = 0; i < main->helperCount; ++i) expectSame(main->helpers[i].position, *expected, "helper");
  }

  static void expectSame(const Position& actual, const Position& expected, const char* who) {
    SCOPED_TRACE(who);
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(int(actual.board[s]), int(expected.board[s])) << squareText(s);
    EXPECT_EQ(int(actual.stm), int(expected.stm));
    EXPECT_EQ(int(actual.castling), int(expected.castling));
    EXPECT_EQ(int(actual.epSquare), int(expected.epSquare));
    EXPECT_EQ(actual.fifty, expected.fifty);
    EXPECT_EQ(fullKey(actual), fullKey(expected));
  }

  std::unique_ptr<Searcher> main = std::make_unique<Searcher>();
};

struct SetupCase {
  std::string command;
  std::string fen;
};

TEST_F(PositionCommandTest, SetsTheDescribedPosition) {
  const SetupCase cases[] = {
      {"position startpos", START_FEN},
      {"position startpos moves", START_FEN},
      {"position startpos moves e2e4", AfterE4},
      {"position startpos moves e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"},
      {"position startpos moves e4 e5 Nf3", "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2"},
      {"position startpos whatever words moves e2e4", AfterE4},
      {"position  startpos   moves  e2e4 ", AfterE4},
      {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1", "4k3/P7/8/8/8/8/8/4K3 w - - 0 1"},
      {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8q", "Q3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a8=N+", "N3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves O-O e8c8", "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2"},
      {"position fen 4k3/8/8/8/8/8/8/4K3 w", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
      {"position fen " + NineQueens + " moves a2b3 a7b6", "qqqqqqqq/4k3/1q6/8/8/1Q6/4K3/QQQQQQQQ w - - 2 2"},
      // As analysis GUIs write them: an upper-case promotion letter, and
      // the null move, which passes the turn and clears the en-passant square.
      {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8Q", "Q3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8N", "N3k3/8/8/8/8/8/8/4K3 b - - 0 1"},
      {"position startpos moves e2e4 0000 d2d4", "rnbqkbnr/pppppppp/8/8/3PP3/8/PPP2PPP/RNBQKBNR b KQkq d3 0 1"},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(c.command);
    run(c.command);
    expectEverywhere(c.fen);
  }
}

TEST_F(PositionCommandTest, EveryHelperFollowsTheMainPosition) {
  setHelperCount(*main, 3);
  run("position startpos moves e4 e5 Nf3");
  expectEverywhere("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2");
  run("position fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8q");
  expectEverywhere("Q3k3/8/8/8/8/8/8/4K3 b - - 0 1");
  // A move that stops the list stops it on every Position alike.
  run("position startpos moves e2e4 e2e4 e7e5");
  expectEverywhere(AfterE4);
  setHelperCount(*main, 0);
}

// The list stops at the first move that does not fit, with one line that
// names it.
TEST_F(PositionCommandTest, MoveTextThatDoesNotFitEndsTheList) {
  struct Case {
    const char* command;
    const char* move;
    std::string after = AfterE4;
  };
  const Case cases[] = {
      {"position startpos moves e2e4 e2e4 e7e5", "e2e4"},    // legal for White, not for Black
      {"position startpos moves e2e4 xyz e7e5", "xyz"},      // not a move at all
      {"position startpos moves e2e4 E7E5 e7e5", "E7E5"},    // case matters
      {"position startpos moves e2e4 e7e6q d7d5", "e7e6q"},  // promotion letter on a plain move
      {"position startpos moves e2e4 Ng6 d7d5", "Ng6"},      // no knight reaches g6
      // The null move would leave the king in check.
      {"position startpos moves e2e4 d7d5 f1b5 0000 e7e6", "0000",
       "rnbqkbnr/ppp1pppp/8/1B1p4/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    testing::internal::CaptureStdout();
    run(c.command);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "info string Illegal move " + std::string(c.move) + ": it and the moves after it are not played\n");
    expectEverywhere(c.after);
  }
}

TEST_F(PositionCommandTest, BadFenKeepsThePositionAndPlaysNoMoves) {
  const char* commands[] = {
      "position fen not/a/fen moves e7e5",
      "position fen 8/8/8/8/8/8/8/8 w - - 0 1 moves e7e5",  // no kings
      "position fen moves e7e5",                            // empty FEN text
      "position fen",
  };
  for (const char* command : commands) {
    SCOPED_TRACE(command);
    run("position startpos moves e2e4");
    run(command);
    expectEverywhere(AfterE4);
  }
}

TEST_F(PositionCommandTest, MalformedCommandsChangeNothing) {
  for (const char* command : {"position", "position moves e2e4", "position start moves e2e4", "position Startpos"}) {
    SCOPED_TRACE(command);
    run("position startpos moves e2e4");
    run(command);
    expectEverywhere(AfterE4);
  }
}

// 5,000 game moves overflow no history: the game record is trimmed as it
// grows and the Position stays exact.
TEST_F(PositionCommandTest, LongMoveListStaysWithinTheHistory) {
  run("position startpos moves" + knightShuffle());
  EXPECT_LE(main->position.undoCount, HISTORY_GAME_LIMIT);
  expectEverywhere("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 5000 2501");
  EXPECT_TRUE(isDraw(main->position));

  run("position startpos moves" + knightShuffle() + " e4");
  EXPECT_LE(main->position.undoCount, HISTORY_GAME_LIMIT);
  expectEverywhere(AfterE4);
}

// The same commands through the program: a bad FEN is reported once,
// however many helpers there are.
TEST(PositionCommandProtocol, BadFenIsReportedOnce) {
  EngineProcess engine;
  engine.readLine();
  engine.send(
      "setoption name Threads value 3\nposition startpos moves e2e4\nposition fen not/a/fen moves e7e5\nisready\n");
  EXPECT_EQ(engine.readUntil("readyok"), (std::vector<std::string>{"Invalid fen not/a/fen", "readyok"}));
}

// After a refused position command the engine has no position of the
// GUI's game: every go answers the null move with one line that says why,
// and perft and eval say the same in their words, until a position command
// is accepted. A move list that stops early is no refusal: its moves up to
// there are played.
TEST(PositionCommandProtocol, CommandsAfterARefusedPositionHaveNone) {
  EngineProcess engine;
  engine.readLine();
  const std::string refusal = ": the last position command was refused";
  const std::vector<std::string> noMove = {"info string No position to search" + refusal, "bestmove 0000"};
  for (const char* refused :
       {"position fen not/a/fen", "position fen 8/8/8/8/8/8/8/8 w - - 0 1",
        "position fen r3k2r/8/8/8/8/8/8/R3K2R w Bb - 0 1", "position", "position bogus moves e2e4"}) {
    SCOPED_TRACE(refused);
    engine.send(std::string("position startpos moves e2e4\n") + refused + "\nisready\n");
    engine.readUntil("readyok");
    for (const char* go : {"go depth 5", "go wtime 1000 btime 1000", "go infinite"}) {
      engine.send(std::string(go) + "\n");
      EXPECT_EQ(engine.readUntil("bestmove"), noMove) << go;
    }
    engine.send("perft 1\neval\nisready\n");
    EXPECT_EQ(engine.readUntil("readyok"),
              (std::vector<std::string>{"info string No position to count" + refusal,
                                        "info string No position to evaluate" + refusal, "readyok"}));
    engine.send("position startpos moves e2e4 e7e5 e2e4\ngo depth 1\n");
    auto lines = engine.readUntil("bestmove");
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back(), "bestmove 0000");
  }
}

TEST(PositionCommandProtocol, TooFewTokensIsAFatalError) {
  EngineProcess engine;
  engine.readLine();
  engine.send("position\nposition bogus\nisready\n");
  EXPECT_EQ(engine.readLine(), "Fatal error: invalid parameters for position command");
  EXPECT_EQ(engine.readLine(), "readyok");
}

// A searchable position after a 5,000-move game and after a crowded set-up.
TEST(PositionCommandProtocol, SearchAnswersALegalMove) {
  struct {
    std::string command;
    std::string fen;
  } cases[] = {
      {"position startpos moves" + knightShuffle() + " e4", AfterE4},
      {"position fen " + NineQueens, NineQueens},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    EngineProcess engine;
    engine.readLine();
    engine.send(c.command + "\ngo depth 3\n");
    auto lines = engine.readUntil("bestmove");
    ASSERT_FALSE(lines.empty());
    auto words = splitTokens(lines.back());
    ASSERT_GE(words.size(), 2u) << lines.back();
    auto pos = std::make_unique<Position>();
    ASSERT_TRUE(setFen(*pos, c.fen));
    EXPECT_NE(parseMove(words[1], *pos), MOVE_NONE) << lines.back();
  }
}

}  // namespace
