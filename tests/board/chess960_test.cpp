#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board/see.h"
#include "board_helpers.h"

// Castling in every starting array: the rights a FEN grants and refuses, the
// king and rook on their castled squares and back, the generator's tests and
// the move texts of both notations.

namespace {

std::unique_ptr<Position> positionFrom(const std::string& fen, bool chess960) {
  auto pos = std::make_unique<Position>();
  EXPECT_TRUE(setFen(*pos, fen, chess960)) << fen;
  return pos;
}

// The rook squares of the four rights (white king side, white queen side,
// black king side, black queen side), "-" for a right not held.
std::string rookNames(const Position& pos) {
  std::string names;
  for (Color c = WHITE; c <= BLACK; ++c) {
    for (int side = 0; side < 2; ++side) {
      if (!names.empty()) names += ' ';
      names += pos.castling & CastlingRight[c][side] ? squareText(pos.castlingRook[c][side]) : "-";
    }
  }
  return names;
}

TEST(Chess960Fen, CastlingFieldsOfEveryForm) {
  struct Case {
    const char* fen;
    bool chess960;
    const char* rooks;
  };
  const Case cases[] = {
      // Shredder-FEN and KQkq name the same rooks in the standard array.
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", false, "h1 a1 h8 a8"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", true, "h1 a1 h8 a8"},
      {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, "h1 a1 h8 a8"},
      // Array 0: king on g, rooks on f and h.
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", false, "h1 f1 h8 f8"},
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", true, "h1 f1 h8 f8"},
      // K and Q name the outermost rooks of a king anywhere on its first
      // rank, with Chess960 or without (a GUI may send a Chess960 game so).
      {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1", false, "h1 f1 h8 f8"},
      {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", false, "h1 a1 h8 a8"},
      {"r3k2r/8/8/8/8/8/8/R2K3R w KQkq - 0 1", true, "h1 a1 h8 a8"},
      {"1r3kr1/8/8/8/8/8/8/1R3KR1 w KQkq - 0 1", false, "g1 b1 g8 b8"},
      // X-FEN: K is the outermost rook, a file letter the inner one.
      {"4k3/8/8/8/8/8/8/R3KR1R w K - 0 1", false, "h1 - - -"},
      {"4k3/8/8/8/8/8/8/R3KR1R w K - 0 1", true, "h1 - - -"},
      {"4k3/8/8/8/8/8/8/R3KR1R w FQ - 0 1", true, "f1 a1 - -"},
      // Double Chess960: each side its own array.
      {"rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFca - 0 1", true, "h1 f1 c8 a8"},
      {"rkrbbqnn/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQca - 0 1", false, "h1 a1 c8 a8"},
      // A K or Q without its rook grants nothing, in either mode.
      {"4k3/8/8/8/8/8/8/4K2R w KQ - 0 1", true, "h1 - - -"},
      {"4k3/8/8/8/8/8/4K3/R6R w KQ - 0 1", true, "- - - -"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + (c.chess960 ? " (Chess960)" : ""));
    auto pos = positionFrom(c.fen, c.chess960);
    EXPECT_EQ(rookNames(*pos), c.rooks);
    EXPECT_EQ(inconsistency(*pos), "");
  }
}

// The standard array is set up as it always was: the fixed castling words,
// the standard masks and the same key, in both modes.
TEST(Chess960Fen, StandardArrayKeepsItsWordsMasksAndKey) {
  auto standard = positionFrom(START_FEN, false);
  auto shredder = positionFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", true);
  for (const Position* pos : {standard.get(), shredder.get()}) {
    for (Color c = WHITE; c <= BLACK; ++c) {
      EXPECT_EQ(pos->castlingMove[c][0], CastleShortMove[c]);
      EXPECT_EQ(pos->castlingMove[c][1], CastleLongMove[c]);
    }
    for (Square s = 0; s < 64; ++s) EXPECT_EQ(pos->castlingMask[s], CastlingMask[s]) << squareText(s);
  }
  EXPECT_EQ(fullKey(*standard), fullKey(*shredder));
}

TEST(Chess960Fen, RefusedFieldTellsOneLineAndKeepsThePosition) {
  const std::string fens[] = {
      "4k3/8/8/8/8/8/8/R3K2R w G - 0 1",   // no rook on g1
      "4k3/8/8/8/8/8/8/R3K2R w Hh - 0 1",  // no black rook on h8
      "4k3/8/8/8/8/8/8/RR2K3 w AB - 0 1",  // both rooks on the queen side
      "4k3/8/8/8/8/8/4K3/R6R w HA - 0 1",  // the king is off its first rank
      "4k3/8/8/8/8/8/8/R3K2R w E - 0 1",   // the king's own file
      "4k3/8/8/8/8/8/8/KR5R w HB - 0 1",   // king in the corner, both rooks to one side
  };
  auto pos = positionFrom("bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1", true);
  auto before = std::make_unique<Position>(*pos);
  for (const std::string& fen : fens) {
    for (bool chess960 : {false, true}) {
      SCOPED_TRACE(fen);
      testing::internal::CaptureStdout();
      EXPECT_FALSE(setFen(*pos, fen, chess960));
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_EQ(out.rfind("info string Invalid fen " + fen + ": the castling field ", 0), 0u) << out;
      EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
      EXPECT_TRUE(samePosition(*pos, *before));
    }
  }
}

// Castling by the king taking its rook (Chess960 notation) puts both on
// their castled squares, takes the mover's rights and keeps keys and sums
// right; unmaking restores every field.
TEST(Chess960Castling, MakeAndUnmakeInEveryShape) {
  struct Case {
    const char* fen;
    const char* move;
    const char* king;  // where the king and the rook stand after castling
    const char* rook;
    uint8_t rightsLeft;
  };
  const Case cases[] = {
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBkq - 0 1", "g1h1", "g1", "f1", BLACK_OO | BLACK_OOO},  // king stays
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBkq - 0 1", "g1b1", "c1", "d1", BLACK_OO | BLACK_OOO},
      {"3rk2r/8/8/8/8/8/8/R3KR2 w AFdh - 0 1", "e1f1", "g1", "f1", BLACK_OO | BLACK_OOO},  // rook stays
      {"3rk2r/8/8/8/8/8/8/R3KR2 b AFdh - 0 1", "e8d8", "c8", "d8", WHITE_OO | WHITE_OOO},
      {"2rkr3/pppppppp/8/8/8/8/PPPPPPPP/3R1KR1 w GDec - 0 1", "f1g1", "g1", "f1", BLACK_OO | BLACK_OOO},  // swap
      {"2rkr3/pppppppp/8/8/8/8/PPPPPPPP/3R1KR1 b GDec - 0 1", "d8c8", "c8", "d8", WHITE_OO | WHITE_OOO},
      {"4k3/8/8/8/8/8/8/5K1R w H - 0 1", "f1h1", "g1", "f1", 0},  // the rook lands on the king's origin
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1a1", "c1", "d1", BLACK_OO | BLACK_OOO},
      {"rkr5/pppppppp/8/8/8/8/PPPPPPPP/RNBQK2R b KQca - 0 1", "b8c8", "g8", "f8", WHITE_OO | WHITE_OOO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " " + c.move);
    auto pos = positionFrom(c.fen, true);
    auto before = std::make_unique<Position>(*pos);
    const Color us = pos->stm;
    const Move m = parseMove(c.move, *pos);
    ASSERT_NE(castlingSide(*pos, m), -1);
    const uint64_t predicted = keyAfter(*pos, m);
    ASSERT_TRUE(makeMove(*pos, m));
    EXPECT_EQ(fullKey(*pos), predicted);
    EXPECT_EQ(pos->board[squareOf(c.king)], KING | us);
    EXPECT_EQ(pos->board[squareOf(c.rook)], ROOK | us);
    EXPECT_EQ(pos->kingSq[us], squareOf(c.king));
    EXPECT_EQ(pos->count[ROOK | us], before->count[ROOK | us]);
    EXPECT_EQ(int(pos->castling), int(c.rightsLeft));
    EXPECT_EQ(inconsistency(*pos), "");
    unmakeMove(*pos);
    EXPECT_TRUE(samePosition(*pos, *before));
    EXPECT_EQ(inconsistency(*pos), "");
  }
}

// The generator's tests: paths free but for the king and the rook, no
// attacked square under the king, and makeMove's test of the king once the
// rook has left.
TEST(Chess960Castling, WhenCastlingIsPossible) {
  struct Case {
    const char* fen;
    int side;
    bool generated;
    bool legal;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/rRK4R w HB - 0 1", 1, true, false},  // the b1 rook leaves the king to the a1 rook
      {"4k3/8/8/8/8/8/8/rRK4R w HB - 0 1", 0, true, true},
      {"1k6/8/8/8/8/8/8/RKR5 w CA - 0 1", 1, false, false},  // the other rook stands on c1
      {"1k6/8/8/8/8/8/8/RKR5 w CA - 0 1", 0, true, true},
      {"4k3/8/8/8/8/3r4/8/R4K1R w HA - 0 1", 1, false, false},  // the king would pass d1
      {"4k3/8/8/8/8/3r4/8/R4K1R w HA - 0 1", 0, true, true},
      {"4k3/1r6/8/8/8/8/8/R4K2 w A - 0 1", 1, true, true},     // only the rook passes b1
      {"4k3/8/8/8/8/8/8/R2NK2R w HA - 0 1", 1, false, false},  // the king's path is blocked on d1
      {"4k3/8/8/8/8/8/8/RN3K1R w HA - 0 1", 1, false, false},  // only the rook's path, on b1
      {"3k4/8/8/8/8/8/8/4KR2 w F - 0 1", 0, true, true},       // the king passes its own rook's square
      {"3k1r2/8/8/8/8/8/8/4KR2 w F - 0 1", 0, false, false},   // and that square is attacked
      {"4r1k1/8/8/8/8/8/8/4KR2 w F - 0 1", 0, false, false},   // in check
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " side " + std::to_string(c.side));
    auto pos = positionFrom(c.fen, true);
    const Color us = pos->stm;
    EXPECT_EQ(canCastle(*pos, us, c.side), c.generated);
    if (!c.generated) continue;
    auto before = std::make_unique<Position>(*pos);
    const bool legal = makeMove(*pos, pos->castlingMove[us][c.side]);
    EXPECT_EQ(legal, c.legal);
    if (legal) unmakeMove(*pos);
    EXPECT_TRUE(samePosition(*pos, *before));
  }
}

// The exchange on the rook's square, which the black rook attacks, is not
// the king's: castling wins and risks nothing.
TEST(Chess960Castling, ExchangeValueIsNothing) {
  auto pos = positionFrom("4k2r/8/8/8/8/8/8/5K1R w H - 0 1", true);
  const Move castle = pos->castlingMove[WHITE][0];
  EXPECT_EQ(seeMove(*pos, castle), 0);
  EXPECT_TRUE(seeAtLeast(*pos, castle, 0));
  EXPECT_FALSE(seeAtLeast(*pos, castle, 1));
}

// Castling is written in the game's notation and read in both; SAN reads
// and writes O-O and O-O-O in every array. Where the king's move to the g-
// or c-file would be a one-file king step or no move, both games write the
// king taking its rook, and that king move is never read as castling.
TEST(Chess960Text, CastlingInBothNotations) {
  struct Case {
    const char* fen;
    int side;
    const char* standard;  // the king's move to the g- or c-file, where it names the castling
    const char* chess960;  // the king taking its rook
    const char* kingMove;  // the king's move where it does not name the castling
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0, "e1g1", "e1h1", nullptr},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 1, "e8c8", "e8a8", nullptr},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBkq - 0 1", 0, "g1h1", "g1h1", "g1g1"},
      {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBkq - 0 1", 1, "g1c1", "g1b1", nullptr},
      {"2rkr3/pppppppp/8/8/8/8/PPPPPPPP/3R1KR1 b GDec - 0 1", 1, "d8c8", "d8c8", nullptr},
      {"3rk2r/8/8/8/8/8/8/R3KR2 w AFdh - 0 1", 0, "e1g1", "e1f1", nullptr},
      {"2rkr3/2p1p3/8/8/8/8/8/RK6 w A - 0 1", 1, "b1a1", "b1a1", "b1c1"},
      {"4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1", 0, "g1h1", "g1h1", "g1g1"},
      {"3rk3/8/8/8/8/8/8/RK6 w A - 0 1", 1, "b1a1", "b1a1", "b1c1"},
      {"4k3/8/8/8/8/8/8/R4K1R w HA - 0 1", 0, "f1h1", "f1h1", "f1g1"},
      {"4k3/8/8/8/8/8/8/R4K1R w HA - 0 1", 1, "f1c1", "f1a1", nullptr},
  };
  for (const Case& c : cases) {
    for (bool chess960 : {false, true}) {
      SCOPED_TRACE(std::string(c.fen) + (chess960 ? " (Chess960)" : ""));
      auto pos = positionFrom(c.fen, chess960);
      const Move castle = pos->castlingMove[pos->stm][c.side];
      EXPECT_EQ(moveText(castle, *pos), chess960 ? c.chess960 : c.standard);
      EXPECT_EQ(parseMove(c.standard, *pos), castle);
      EXPECT_EQ(parseMove(c.chess960, *pos), castle);
      EXPECT_EQ(parseMove(c.side == 0 ? "O-O" : "O-O-O", *pos), castle);
      MoveList list;
      generateAll(*pos, list);
      EXPECT_EQ(moveToSan(castle, *pos, list), c.side == 0 ? "O-O" : "O-O-O");
      if (c.kingMove) {
        const Move m = parseMove(c.kingMove, *pos);
        EXPECT_EQ(castlingSide(*pos, m), -1) << c.kingMove;
        if (m != MOVE_NONE) {
          EXPECT_EQ(moveText(m, *pos), c.kingMove);
        }
      }
    }
  }
}

// Every legal move has a text of its own that reads back to it, in both
// games, whatever the array.
TEST(Chess960Text, NoTwoMovesShareAText) {
  const char* fens[] = {
      "3rk3/8/8/8/8/8/8/RK6 w A - 0 1",         "2rkr3/2p1p3/8/8/8/8/8/RK6 w A - 0 1",
      "4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1",    "4k3/8/8/8/8/8/8/R4K1R w HA - 0 1",
      "1r3kr1/8/8/8/8/8/8/1R3KR1 b KQkq - 0 1", "rk5r/8/8/8/8/8/8/RK5R w KQkq - 0 1",
      "r5kr/8/8/8/8/8/8/R5KR b KQkq - 0 1",
  };
  for (const char* fen : fens) {
    for (bool chess960 : {false, true}) {
      SCOPED_TRACE(std::string(fen) + (chess960 ? " (Chess960)" : ""));
      auto pos = positionFrom(fen, chess960);
      MoveList list;
      generateAll(*pos, list);
      std::vector<std::string> texts;
      for (uint64_t i = 0; i < list.count; ++i) {
        const Move m = list.entries[i].move;
        if (!makeMove(*pos, m)) continue;
        unmakeMove(*pos);
        const std::string text = moveText(m, *pos);
        EXPECT_EQ(std::count(texts.begin(), texts.end(), text), 0) << text;
        EXPECT_EQ(parseMove(text, *pos), m) << text;
        texts.push_back(text);
      }
    }
  }
}

}  // namespace
