#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "board/movegen.h"
#include "board_helpers.h"

namespace {

using Texts = std::vector<std::string>;

std::set<std::string> textSet(const std::vector<Move>& moves) {
  Texts t = uciTexts(moves);
  return {t.begin(), t.end()};
}

TEST(MoveGen, StartPositionOrder) {
  auto pos = positionFrom(START_FEN);
  EXPECT_EQ(uciTexts(generated(*pos)),
            (Texts{"h2h3", "h2h4", "g2g3", "g2g4", "f2f3", "f2f4", "e2e3", "e2e4", "d2d3", "d2d4",
                   "c2c3", "c2c4", "b2b3", "b2b4", "a2a3", "a2a4", "g1h3", "g1f3", "b1c3", "b1a3"}));
  EXPECT_TRUE(generated(*pos, generateCaptures).empty());
}

TEST(MoveGen, PromotionsInQueenRookBishopKnightOrder) {
  auto pos = positionFrom("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  std::vector<Move> all = generated(*pos);
  Texts texts = uciTexts(all);
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(Texts(texts.begin(), texts.begin() + 8),
            (Texts{"b7b8q", "b7b8r", "b7b8b", "b7b8n", "b7a8q", "b7a8r", "b7a8b", "b7a8n"}));
  EXPECT_EQ(all[4], makeMoveWord(9, 0, QUEEN | WHITE, ROOK | BLACK, PAWN | WHITE));
  EXPECT_EQ(uciTexts(generated(*pos, generateCaptures)), (Texts{"b7b8q", "b7a8q"}));

  ASSERT_TRUE(setFen(*pos, "4k3/8/8/8/8/8/6p1/4K2R b - - 0 1"));
  EXPECT_EQ(uciTexts(generated(*pos, generateCaptures)), (Texts{"g2g1q", "g2h1q"}));
}

TEST(MoveGen, EnPassantComesAfterTheOtherPawnMoves) {
  auto pos = positionFrom("4k3/3p4/8/4P3/8/8/P7/4K3 b - - 0 1");
  play(*pos, "d7d5");
  std::vector<Move> all = generated(*pos);
  Texts texts = uciTexts(all);
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(Texts(texts.begin(), texts.begin() + 4), (Texts{"a2a3", "a2a4", "e5e6", "e5d6"}));
  EXPECT_EQ(all[3], makeMoveWord(squareOf("e5"), squareOf("d6"), 0, PAWN | BLACK, PAWN | WHITE));
  EXPECT_EQ(uciTexts(generated(*pos, generateCaptures)), (Texts{"e5d6"}));
  ASSERT_TRUE(makeMove(*pos, all[3]));
  EXPECT_EQ(pos->board[squareOf("d5")], 0);
  EXPECT_EQ(inconsistency(*pos), "");

  // Listed even when it exposes the king; makeMove rejects it.
  ASSERT_TRUE(setFen(*pos, "4k3/3p4/8/K3P2r/8/8/8/8 b - - 0 1"));
  play(*pos, "d7d5");
  Move ep = makeMoveWord(squareOf("e5"), squareOf("d6"), 0, PAWN | BLACK, PAWN | WHITE);
  std::vector<Move> exposed = generated(*pos);
  EXPECT_NE(std::find(exposed.begin(), exposed.end(), ep), exposed.end());
  EXPECT_FALSE(makeMove(*pos, ep));
}

TEST(MoveGen, CastlingConditions) {
  struct Case {
    const char* fen;
    bool kingSide, queenSide;
  };
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", true, true}, {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", true, true},
      {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", false, true},   // right missing
      {"4kr2/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, true},    // f1 attacked
      {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", false, true},   // g1 attacked
      {"4k3/8/8/8/8/8/8/R3KB1R w KQ - 0 1", false, true},    // f1 occupied
      {"4k3/8/8/8/8/8/8/R3K1NR w KQ - 0 1", false, true},    // g1 occupied
      {"4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1", false, false},  // in check
      {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},    // b1 attacked is allowed
      {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, false},   // c1 attacked
      {"3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, false},    // d1 attacked
      {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", true, false},    // b1 occupied
      {"4k3/8/8/8/8/8/8/R1B1K2R w KQ - 0 1", true, false},   // c1 occupied
      {"4k3/8/8/8/8/8/8/R2QK2R w KQ - 0 1", true, false},    // d1 occupied
      {"4k3/8/8/8/8/8/6p1/R3K2R w KQ - 0 1", false, true},   // pawn attacks f1
      {"r3k2r/8/8/8/8/8/8/R3K1R1 b kq - 0 1", false, true},  // g8 attacked
      {"r3k2r/8/8/8/8/8/8/3RK2R b kq - 0 1", true, false},   // d8 attacked
  };
  for (const Case& c : cases) {
    auto pos = positionFrom(c.fen);
    Color us = pos->stm;
    std::vector<Move> plain = generated(*pos);
    bool shortListed = std::find(plain.begin(), plain.end(), CastleShortMove[us]) != plain.end();
    bool longListed = std::find(plain.begin(), plain.end(), CastleLongMove[us]) != plain.end();
    EXPECT_EQ(canCastle(*pos, us, 0), c.kingSide) << c.fen;
    EXPECT_EQ(canCastle(*pos, us, 1), c.queenSide) << c.fen;
    EXPECT_EQ(shortListed, c.kingSide) << c.fen;
    EXPECT_EQ(longListed, c.queenSide) << c.fen;
  }
}

TEST(MoveGen, EvasionsOfSingleChecks) {
  struct Case {
    const char* fen;
    Texts expected;
  };
  const Case cases[] = {
      // Knight check: king moves and captures of the knight only.
      {"4k3/8/8/8/7N/R2n4/8/4KB2 w - - 0 1", {"e1d1", "e1d2", "e1e2", "e1f2", "a3d3", "f1d3"}},
      // Rook check along the rank: king moves off the line and interpositions.
      {"4k3/8/8/2R5/8/N4B2/8/r3K3 w - - 0 1", {"e1f1", "e1f2", "e1e2", "e1d2", "a3b1", "f3d1", "c5c1"}},
      // Bishop check: pawns block by a single push or by a double step alone.
      {"4k3/8/8/b7/8/8/1PP5/4K3 w - - 0 1", {"e1d1", "e1e2", "e1f2", "e1f1", "b2b4", "c2c3"}},
      {"4k3/8/8/8/1b6/8/8/1N2K3 w - - 0 1", {"e1d1", "e1e2", "e1f2", "e1f1", "b1c3", "b1d2"}},
  };
  for (const Case& c : cases) {
    auto pos = positionFrom(c.fen);
    ASSERT_TRUE(inCheck(*pos)) << c.fen;
    std::vector<Move> evasions = generated(*pos, generateEvasions);
    EXPECT_EQ(textSet(evasions), std::set<std::string>(c.expected.begin(), c.expected.end())) << c.fen;
    EXPECT_EQ(evasions.size(), c.expected.size()) << c.fen;
  }
}

TEST(MoveGen, EvasionKingMovesAndEnPassant) {
  // d1e1 is generated and rejected; d1c1 toward the rook never appears.
  auto pos = positionFrom("4k3/8/8/8/8/8/8/r2K4 w - - 0 1");
  EXPECT_EQ(evasionTargets(*pos), squares("a1 b1 c1"));
  Texts texts = uciTexts(generated(*pos, generateEvasions));
  EXPECT_NE(std::find(texts.begin(), texts.end(), "d1e1"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "d1c1"), texts.end());
  EXPECT_FALSE(makeMove(*pos, generatedMove(*pos, "d1e1")));

  // The pawn that just made the double step gives check; en passant removes it.
  ASSERT_TRUE(setFen(*pos, "4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1"));
  ASSERT_TRUE(inCheck(*pos));
  Move ep = generatedMove(*pos, "e5d6");
  ASSERT_NE(ep, MOVE_NONE);
  EXPECT_TRUE(makeMove(*pos, ep));

  // Double check: only king moves survive makeMove.
  ASSERT_TRUE(setFen(*pos, "4k3/8/8/8/8/5n2/3B4/R3K2r w - - 0 1"));
  for (Move m : legalOf(*pos, generated(*pos, generateEvasions))) EXPECT_EQ(typeOf(movePiece(m)), KING) << moveToUci(m);
}

// Positions from random games: the legal moves of generateEvasions (in check)
// and of generateCaptures (captures and queen promotions, no under-promotion)
// equal the corresponding legal moves of generateAll, and no list repeats a
// move.
TEST(MoveGen, GeneratorsAgreeOnLegalMoves) {
  const char* starts[] = {START_FEN, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
  std::mt19937 rng(31);
  int checks = 0, positions = 0;
  for (int game = 0; game < 200; ++game) {
    auto pos = positionFrom(starts[game % 4]);
    for (int ply = 0; ply < 80; ++ply) {
      std::vector<Move> all = generated(*pos);
      std::vector<Move> legal = legalOf(*pos, all);
      if (legal.empty()) break;
      ++positions;
      EXPECT_EQ(textSet(all).size(), all.size());
      std::vector<Move> expectedCaptures;
      for (Move m : legal)
        if (movePromotion(m) ? movePromotion(m) == (QUEEN | pos->stm) : moveCaptured(m) != 0)
          expectedCaptures.push_back(m);
      EXPECT_EQ(legalOf(*pos, generated(*pos, generateCaptures)), expectedCaptures);
      if (inCheck(*pos)) {
        ++checks;
        std::vector<Move> evasions = generated(*pos, generateEvasions);
        EXPECT_EQ(textSet(evasions).size(), evasions.size());
        EXPECT_EQ(textSet(legalOf(*pos, evasions)), textSet(legal));
      }
      makeMove(*pos, legal[rng() % legal.size()]);
    }
  }
  EXPECT_GT(checks, 100);
  EXPECT_GT(positions, 5000);
}

// The pseudo-legal moves of the side to move, found square by square on the
// board array without the generator's attack tables: piece steps and rays,
// pawn pushes, double steps, captures and the four promotions. Castling and
// en passant are left out; the boards walked here allow neither.
Texts walkedMoves(const Position& pos) {
  const Color us = pos.stm;
  const int forward = us == WHITE ? -1 : 1;
  auto inside = [](int row, int file) { return row >= 0 && row < 8 && file >= 0 && file < 8; };
  auto at = [&](int row, int file) { return Piece(pos.board[row * 8 + file]); };
  auto name = [](int row, int file) { return std::string{char('a' + file), char('8' - row)}; };
  Texts moves;
  for (Square s = 0; s < 64; ++s) {
    const Piece code = pos.board[s];
    if (!code || colorOf(code) != us) continue;
    const int row = rowOf(s), file = fileOf(s);
    auto add = [&](int r, int f) { moves.push_back(name(row, file) + name(r, f)); };
    auto addPawn = [&](int r, int f) {
      if (r != 0 && r != 7) return add(r, f);
      for (const char* piece : {"q", "r", "b", "n"}) moves.push_back(name(row, file) + name(r, f) + piece);
    };
    auto free = [&](int r, int f) { return inside(r, f) && (!at(r, f) || colorOf(at(r, f)) != us); };
    const Piece type = typeOf(code);
    if (type == PAWN) {
      if (!at(row + forward, file)) {
        addPawn(row + forward, file);
        if (row == (us == WHITE ? 6 : 1) && !at(row + 2 * forward, file)) add(row + 2 * forward, file);
      }
      for (int side : {-1, 1})
        if (inside(row + forward, file + side) && at(row + forward, file + side) && free(row + forward, file + side))
          addPawn(row + forward, file + side);
    } else if (type == KNIGHT) {
      for (auto [dr, df] : {std::pair{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}})
        if (free(row + dr, file + df)) add(row + dr, file + df);
    } else {
      const bool straight = type != BISHOP, diagonal = type != ROOK;
      for (int dr = -1; dr <= 1; ++dr)
        for (int df = -1; df <= 1; ++df) {
          if ((dr == 0 && df == 0) || (dr && df ? !diagonal : !straight)) continue;
          for (int r = row + dr, f = file + df; free(r, f); r += dr, f += df) {
            add(r, f);
            if (at(r, f) || type == KING) break;
          }
        }
    }
  }
  std::sort(moves.begin(), moves.end());
  return moves;
}

Texts sortedTexts(const std::vector<Move>& moves) {
  Texts texts = uciTexts(moves);
  std::sort(texts.begin(), texts.end());
  return texts;
}

TEST(MoveGen, CrowdedBoards) {
  // Nine queens: the largest known number of moves, all of them legal.
  auto pos = positionFrom("R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1");
  EXPECT_EQ(generated(*pos).size(), 218u);
  EXPECT_EQ(legalOf(*pos, generated(*pos)).size(), 218u);

  // Set-up boards with far more queens than a game can have: every move is
  // in the list, once, however long it grows.
  struct Board {
    const char* fen;
    size_t moves;
  };
  const Board boards[] = {
      {"kBQQQQQB/BR5Q/Q6Q/Q6Q/Q6Q/Q6Q/Q6Q/QQQQQQQK w - - 0 1", 271},
      {"qqqqqqqk/q6q/q6q/q6q/q6q/q6q/br5q/Kbqqqqqb b - - 0 1", 271},
      {"kq1q1b1b/P1PQPQPQ/QQ5Q/Q3Q2Q/Q6Q/Q6Q/Q6Q/QQQQQQQK w - - 0 1", 249},
  };
  for (const Board& board : boards) {
    ASSERT_TRUE(setFen(*pos, board.fen)) << board.fen;
    const Texts walked = walkedMoves(*pos);
    EXPECT_EQ(walked.size(), board.moves) << board.fen;
    EXPECT_EQ(sortedTexts(generated(*pos)), walked) << board.fen;

    // Captures: the walked moves onto enemy pieces, and promotions to a queen only.
    Texts captures;
    for (const std::string& move : walked) {
      const Piece target = pos->board[squareOf(move.substr(2, 2))];
      if (move.size() == 5 ? move[4] == 'q' : target != NO_PIECE) captures.push_back(move);
    }
    EXPECT_EQ(sortedTexts(generated(*pos, generateCaptures)), captures) << board.fen;
  }
}

}  // namespace
