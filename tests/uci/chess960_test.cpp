#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/movetext.h"
#include "board/position.h"
#include "support/engine_process.h"

// UCI_Chess960 through the program: castling read and written in the mode's
// notation, a refused castling field, and searches that answer legal moves.

namespace {

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The move of a "bestmove" line.
std::string answerOf(const std::string& line) { return line.substr(9, line.find(' ', 9) - 9); }

// The closing total is the last element returned, which callers read with back(). Equal output at
// depth 1 means the same moves are available, but does not compare move counters.
std::vector<std::string> perftLines(EngineProcess& engine, int depth = 1) {
  engine.send("perft " + std::to_string(depth) + "\n");
  return engine.readUntil("Nodes searched");
}

void setChess960(EngineProcess& engine, bool on) {
  engine.send(std::string("setoption name UCI_Chess960 value ") + (on ? "true" : "false") + "\n");
}

TEST(Chess960Protocol, CastlingInAndOutInBothModes) {
  struct Case {
    const char* fen;
    const char* after;  // the position once the side to move has castled
    const char* standard;
    const char* chess960;
    const char* san;
  };
  const Case cases[] = {
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b kq - 1 1", "e1g1",
       "e1h1", "O-O"},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBkq - 0 1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/1R3RK1 b kq - 1 1",
       "g1h1", "g1h1", "O-O"},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBkq - 0 1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/2KR3R b kq - 1 1", "g1c1",
       "g1b1", "O-O-O"},
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 b GBgb - 0 1", "2kr2r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GB - 1 2",
       "e8c8", "e8b8", "O-O-O"},
      // A Chess960 game with KQkq, as a GUI sends it without UCI_Chess960.
      {"1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1", "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/2KR2R1 b kq - 1 1",
       "e1c1", "e1b1", "O-O-O"},
      // Castling that the king's move would write as a king step.
      {"2rkr3/2p1p3/8/8/8/8/8/RK6 w A - 0 1", "2rkr3/2p1p3/8/8/8/8/8/2KR4 b - - 1 1", "b1a1", "b1a1", "O-O-O"},
  };
  EngineProcess engine;
  engine.readLine();
  for (const Case& c : cases) {
    for (bool on : {false, true}) {
      SCOPED_TRACE(std::string(c.fen) + (on ? " with UCI_Chess960" : " without UCI_Chess960"));
      const std::string text = on ? c.chess960 : c.standard;
      setChess960(engine, on);
      engine.send(std::string("position fen ") + c.after + "\n");
      const std::vector<std::string> expected = perftLines(engine);
      // Read in the mode's notation, the other one, and SAN alike.
      for (const std::string& in : {std::string(c.standard), std::string(c.chess960), std::string(c.san)}) {
        engine.send(std::string("position fen ") + c.fen + " moves " + in + "\n");
        EXPECT_EQ(perftLines(engine), expected) << in;
      }
      // Written in the mode's notation: perft's divide line, the pv and bestmove.
      engine.send(std::string("position fen ") + c.fen + "\n");
      const std::vector<std::string> divide = perftLines(engine, 2);
      EXPECT_EQ(std::count(divide.begin(), divide.end(), text + ": " + (expected.back().substr(16))), 1);
      engine.send("go depth 1 searchmoves " + std::string(c.san) + "\n");
      const std::vector<std::string> lines = engine.readUntil("bestmove");
      ASSERT_GE(lines.size(), 2u);
      EXPECT_NE(lines[lines.size() - 2].find(" pv " + text), std::string::npos) << lines[lines.size() - 2];
      EXPECT_TRUE(startsWith(lines.back(), "bestmove ")) << lines.back();
      EXPECT_EQ(answerOf(lines.back()), text);
    }
  }
}

TEST(Chess960Protocol, RefusedCastlingFieldIsOneLineAndPlaysNoMove) {
  EngineProcess engine;
  engine.readLine();
  setChess960(engine, true);
  engine.send("position startpos moves e2e4\nposition fen 4k3/8/8/8/8/8/8/R3K2R w G - 0 1 moves e1f1\nisready\n");
  const std::vector<std::string> lines = engine.readUntil("readyok");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(startsWith(lines[0], "info string Invalid fen 4k3/8/8/8/8/8/8/R3K2R w G - 0 1: ")) << lines[0];
}

// A short and a longer search of Chess960 and double-Chess960 positions
// answer a legal move written in Chess960 notation.
TEST(Chess960Protocol, SearchesAnswerLegalMoves) {
  const char* fens[] = {
      "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
      "rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFca - 0 1",
      "nbbrqkrn/ppp2pp1/3p3p/4p3/3P4/4P3/PPP1QPPP/NBR1KRBN w FCgd - 0 4",
      "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBkq - 0 1",
  };
  EngineProcess engine;
  engine.readLine();
  setChess960(engine, true);
  for (const char* fen : fens) {
    for (const char* go : {"go depth 1", "go depth 10"}) {
      SCOPED_TRACE(std::string(fen) + " " + go);
      engine.send(std::string("position fen ") + fen + "\n" + go + "\n");
      const std::vector<std::string> lines = engine.readUntil("bestmove", 120000);
      ASSERT_FALSE(lines.empty());
      ASSERT_TRUE(startsWith(lines.back(), "bestmove ")) << lines.back();
      const std::string answer = answerOf(lines.back());
      auto pos = std::make_unique<Position>();
      ASSERT_TRUE(setFen(*pos, fen, true));
      const Move m = parseMove(answer, *pos);
      ASSERT_NE(m, MOVE_NONE) << lines.back();
      // Parsing may accept several spellings of castling, so writing the move back proves which
      // notation the engine used.
      EXPECT_EQ(moveText(m, *pos), answer);
    }
  }
}

}  // namespace
