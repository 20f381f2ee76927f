#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "board/position.h"
#include "board_helpers.h"

namespace {

constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

struct FenCase {
  const char* fen;
  bool valid;
};

const FenCase FenCases[] = {
    {START_FEN, true},
    {"4k3/8/8/8/8/8/8/4K3", true},  // placement only
    {"  4k3/8/8/8/8/8/8/4K3   w  -  -  5  9 extra", true},
    {"4k3/44/8/8/8/8/8/4K3 w - - 0 1", true},  // digits that add up to eight
    {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", true},
    {"4k3/4R3/8/8/8/8/8/4K3 b - - 0 1", true},
    {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", true},  // letters in any order
    {"", false},
    {"8/8", false},
    {"     ", false},
    {"4k3/8/8/4K3 w - - 0 1", false},            // four ranks
    {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", false},   // a slash after the last rank
    {"4k3/8/8/8/8/8/8/4K3/8 w - - 0 1", false},  // nine ranks
    {"4k3/8//8/8/8/8/4K3 w - - 0 1", false},     // an empty rank between slashes
    {"4k/8/8/8/8/8/8/4K3 w - - 0 1", false},     // a rank of five files
    {"4k3/8/8/8/8/8/8/4K4 w - - 0 1", false},    // a rank of nine files
    {"4k3/8/8/8/8/8/8/35K3 w - - 0 1", false},   // the king runs into the next rank
    {"4k3/8/8/8/8/8/8/4K3R w - - 0 1", false},   // a piece past h1
    {"4k3/8/8/8/8/8/8/4K2X w - - 0 1", false},
    {"4k3/9/8/8/8/8/8/4K3 w - - 0 1", false},
    {"4k3/08/8/8/8/8/8/4K3 w - - 0 1", false},
    {"8/8/8/8/8/8/8/8 w - - 0 1", false},
    {"4k3/8/8/8/8/8/8/8 w - - 0 1", false},
    {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", false},
    {"4kP2/8/8/8/8/8/8/4K3 w - - 0 1", false},
    {"4k3/8/8/8/8/8/8/4Kp2 w - - 0 1", false},
    {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", false},
    {"4k3/8/8/8/8/8/8/4K3 white - - 0 1", false},
    {"4k3/8/8/8/8/8/8/4K3 w KX - 0 1", false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KKq - 0 1", false},  // a castling letter twice
    {"r3k2r/8/8/8/8/8/8/R3K2R w K- - 0 1", false},
    {"r3k2r/8/8/8/8/8/8/R3K2R w -- - 0 1", false},
    {"4k3/8/8/8/4P3/8/8/4K3 b - e3xyz 0 1", false},  // junk after the square
    {"4k3/8/8/8/4P3/8/8/4K3 b - e3- 0 1", false},
    {"4k3/8/8/4p3/8/8/8/4K3 b - e6 0 1", false},  // sixth rank with Black to move
    {"4k3/8/8/8/4P3/8/8/4K3 b - e 0 1", false},
    {"4k3/8/8/8/4P3/8/8/4K3 b - i3 0 1", false},
    {"4k3/8/8/8/4P3/8/8/4K3 b - e9 0 1", false},
    {"4k3/8/8/8/8/8/8/4K3 b - e3 0 1", false},      // no pawn made the double step
    {"4k3/8/8/8/4p3/8/8/4K3 b - e3 0 1", false},    // the pawn beyond is the mover's own
    {"4k3/8/8/8/4P3/4N3/8/4K3 b - e3 0 1", false},  // the passed square is occupied
    {"4k3/8/8/8/4P3/8/4P3/4K3 b - e3 0 1", false},  // the origin is occupied
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", true},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - e6 0 1", false},
    {"4k3/4R3/8/8/8/8/8/4K3 w - - 0 1", false},  // the side not to move is in check
};

TEST(Fen, ValidAndInvalidTexts) {
  auto pos = positionFrom(KIWIPETE);
  play(*pos, "e1g1 a6e2 c3e2");
  auto before = std::make_unique<Position>(*pos);
  for (const FenCase& c : FenCases) {
    SCOPED_TRACE(std::string("fen \"") + c.fen + "\"");
    testing::internal::CaptureStdout();
    bool ok = setFen(*pos, c.fen);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ok, c.valid);
    if (c.valid) {
      EXPECT_EQ(out, "");
      EXPECT_EQ(inconsistency(*pos), "");
      EXPECT_EQ(pos->undoCount, 0);
      *pos = *before;
    } else {
      EXPECT_EQ(out, std::string("Invalid fen ") + c.fen + "\n");
      EXPECT_TRUE(samePosition(*pos, *before));
    }
  }
}

TEST(Fen, FieldsAndDefaults) {
  auto pos = positionFrom(START_FEN);
  EXPECT_EQ(pos->castling, WHITE_OO | WHITE_OOO | BLACK_OO | BLACK_OOO);
  EXPECT_EQ(pos->matUnits[WHITE], 32);
  EXPECT_EQ(pos->matUnits[BLACK], 32);
  EXPECT_EQ(pos->kingSq[WHITE], 60);
  EXPECT_EQ(pos->kingSq[BLACK], 4);
  EXPECT_EQ(pos->epSquare, NO_SQUARE);

  // A castling letter counts only with its king and a rook on that side of
  // it on the first rank, in the corner or not.
  ASSERT_TRUE(setFen(*pos, "4k3/8/8/8/8/8/8/4K2R w KQ - 0 1"));
  EXPECT_EQ(pos->castling, WHITE_OO);
  ASSERT_TRUE(setFen(*pos, "r3k3/8/8/8/8/8/8/R3K3 b KQkq - 0 1"));
  EXPECT_EQ(pos->castling, WHITE_OOO | BLACK_OOO);
  ASSERT_TRUE(setFen(*pos, "r3k2r/8/8/8/8/8/7R/R2K4 w KQkq - 0 1"));
  EXPECT_EQ(pos->castling, WHITE_OOO | BLACK_OO | BLACK_OOO);

  ASSERT_TRUE(setFen(*pos, "4k3/8/8/8/4P3/8/8/4K3 b - e3 7 1"));
  EXPECT_EQ(pos->stm, BLACK);
  EXPECT_EQ(pos->epSquare, 44);
  EXPECT_EQ(pos->fifty, 7);

  ASSERT_TRUE(setFen(*pos, "4k3/8/8/8/8/8/8/4K3"));
  EXPECT_EQ(pos->stm, WHITE);
  EXPECT_EQ(pos->castling, 0);
  EXPECT_EQ(pos->epSquare, NO_SQUARE);
  EXPECT_EQ(pos->fifty, 0);

  struct FiftyCase {
    const char* field;
    int fifty;
  };
  for (FiftyCase c : {FiftyCase{"-5", 0}, {"abc", 0}, {"12x", 12}, {"+40", 40}, {"99999999999", 1000000000}}) {
    ASSERT_TRUE(setFen(*pos, std::string("4k3/8/8/8/8/8/8/4K3 w - - ") + c.field + " 1"));
    EXPECT_EQ(pos->fifty, c.fifty) << c.field;
  }
}

TEST(MakeMove, DoubleStepSetsTheEnPassantSquare) {
  auto pos = positionFrom(START_FEN);
  play(*pos, "e2e4");
  EXPECT_EQ(pos->epSquare, 44);
  EXPECT_EQ(fullKey(*pos), pos->key ^ ZobristSide[BLACK] ^ ZobristEp[44] ^ ZobristCastling[pos->castling]);
  play(*pos, "e7e5");
  EXPECT_EQ(pos->epSquare, 20);
  play(*pos, "g1f3");
  EXPECT_EQ(pos->epSquare, NO_SQUARE);
  EXPECT_EQ(pos->fifty, 1);
}

TEST(MakeMove, IllegalMoveLeavesThePositionAsItWas) {
  struct Case {
    const char* fen;
    const char* move;
  };
  const Case cases[] = {
      {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e2c3"},  // pinned knight
      {"4k3/8/8/8/8/8/8/r2K4 w - - 0 1", "d1e1"},     // king stays on the rook's rank
      {"8/8/8/K2pP2r/8/8/8/4k3 w - d6 0 1", "e5d6"},  // en passant opens the rank
      {"4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", "e1e2"},    // along the queen's rank
      {"8/8/8/8/8/3k4/8/4K3 w - - 0 1", "e1e2"},      // next to the other king
  };
  for (const Case& c : cases) {
    auto pos = positionFrom(c.fen);
    auto before = std::make_unique<Position>(*pos);
    Move m = generatedMove(*pos, c.move);
    ASSERT_NE(m, MOVE_NONE) << c.fen << " " << c.move;
    EXPECT_FALSE(makeMove(*pos, m)) << c.fen << " " << c.move;
    EXPECT_TRUE(samePosition(*pos, *before)) << c.fen << " " << c.move;
  }
}

TEST(MakeMove, CastlingMovesTheRookAndUnmakeRestoresRights) {
  auto pos = positionFrom("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
  auto before = std::make_unique<Position>(*pos);
  play(*pos, "e1g1");
  EXPECT_EQ(pos->board[61], ROOK | WHITE);
  EXPECT_EQ(pos->board[63], 0);
  EXPECT_EQ(pos->board[62], KING | WHITE);
  EXPECT_EQ(pos->kingSq[WHITE], 62);
  EXPECT_EQ(pos->castling, BLACK_OO | BLACK_OOO);
  EXPECT_EQ(inconsistency(*pos), "");
  play(*pos, "e8c8");
  EXPECT_EQ(pos->board[3], ROOK | BLACK);
  EXPECT_EQ(pos->board[0], 0);
  EXPECT_EQ(pos->castling, 0);
  unmakeMove(*pos);
  unmakeMove(*pos);
  EXPECT_TRUE(samePosition(*pos, *before));

  // Capturing a rook on its corner removes that right only.
  ASSERT_TRUE(setFen(*pos, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
  play(*pos, "a1a8");
  EXPECT_EQ(pos->castling, WHITE_OO | BLACK_OO);
}

TEST(MakeMove, UnmakeOnEmptyHistoryAndNullMove) {
  auto pos = positionFrom("4k3/8/8/3pP3/8/8/8/4K3 w - d6 3 1");
  auto before = std::make_unique<Position>(*pos);
  unmakeMove(*pos);
  EXPECT_TRUE(samePosition(*pos, *before));

  makeNullMove(*pos);
  EXPECT_EQ(pos->stm, BLACK);
  EXPECT_EQ(pos->epSquare, NO_SQUARE);
  EXPECT_EQ(pos->fifty, 3);
  EXPECT_EQ(pos->key, before->key);
  EXPECT_EQ(pos->undo[0].move, MOVE_NONE);
  EXPECT_EQ(pos->undo[0].key, fullKey(*before));
  unmakeNullMove(*pos);
  EXPECT_TRUE(samePosition(*pos, *before));
}

// Random legal games (with null moves) from varied positions: keyAfter
// foretells the key of every legal move, after every move the incremental
// state equals its recomputation, and taking every move back restores the
// start exactly.
TEST(MakeMove, IncrementalStateMatchesRecomputation) {
  const char* starts[] = {
      START_FEN,
      KIWIPETE,
      "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
      "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
      "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
      "2kr3r/Pp1p2pp/1b4b1/nPpP1p2/BB2P3/4NN2/qp1PQ1PP/R2R3K w - f6 0 1",
  };
  std::mt19937 rng(2024);
  for (const char* fen : starts) {
    for (int game = 0; game < 20; ++game) {
      auto pos = positionFrom(fen);
      auto start = std::make_unique<Position>(*pos);
      std::vector<bool> nulls;
      for (int ply = 0; ply < 120; ++ply) {
        if (!inCheck(*pos) && rng() % 16 == 0) {
          makeNullMove(*pos);
          nulls.push_back(true);
        } else {
          std::vector<Move> legal = legalOf(*pos, generated(*pos));
          if (legal.empty()) break;
          for (Move m : legal) {
            const uint64_t predicted = keyAfter(*pos, m);
            ASSERT_TRUE(makeMove(*pos, m));
            ASSERT_EQ(predicted, fullKey(*pos)) << fen << " game " << game << " ply " << ply;
            unmakeMove(*pos);
          }
          ASSERT_TRUE(makeMove(*pos, legal[rng() % legal.size()]));
          nulls.push_back(false);
        }
        ASSERT_EQ(inconsistency(*pos), "") << fen << " game " << game << " ply " << ply;
      }
      for (auto it = nulls.rbegin(); it != nulls.rend(); ++it) *it ? unmakeNullMove(*pos) : unmakeMove(*pos);
      EXPECT_TRUE(samePosition(*pos, *start)) << fen << " game " << game;
    }
  }
}

TEST(Repetition, CountsWithinTheReversibleTail) {
  auto pos = positionFrom(START_FEN);
  play(*pos, "g1f3 g8f6 f3g1 f6g8");
  EXPECT_EQ(repetitionCount(*pos), 2);
  EXPECT_TRUE(isDraw(*pos));
  play(*pos, "g1f3 g8f6 f3g1 f6g8");
  EXPECT_EQ(repetitionCount(*pos), 3);

  // The position after 1...e5 carried the en-passant square e6.
  ASSERT_TRUE(setFen(*pos, START_FEN));
  play(*pos, "e2e4 e7e5 g1f3 b8c6 f3g1 c6b8");
  EXPECT_EQ(repetitionCount(*pos), 1);
  EXPECT_FALSE(isDraw(*pos));
  play(*pos, "g1f3 b8c6 f3g1 c6b8");
  EXPECT_EQ(repetitionCount(*pos), 2);

  // A null move ends the walk like a pawn move.
  ASSERT_TRUE(setFen(*pos, START_FEN));
  play(*pos, "g1f3 g8f6 f3g1");
  makeNullMove(*pos);
  play(*pos, "g1f3 f6g8 f3g1");
  makeNullMove(*pos);
  EXPECT_EQ(repetitionCount(*pos), 1);
}

// Only a dead position is a material draw: no sequence of legal moves mates.
TEST(Repetition, DeadPositionAndFiftyMoveDraws) {
  struct Case {
    const char* fen;
    bool draw;
  };
  const Case cases[] = {
      {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},
      {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true},
      {"4kb2/8/8/8/8/8/8/4K3 w - - 0 1", true},
      {"4k3/8/8/8/8/8/8/3BKB2 w - - 0 1", true},      // both bishops on light squares
      {"2b1k1b1/8/8/8/8/8/8/3BKB2 w - - 0 1", true},  // four bishops on light squares
      {"4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", true},     // one bishop each, both on dark squares
      {"4kn2/8/8/8/8/8/8/4KB2 b - - 0 1", false},     // bishop against knight
      {"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", false},     // knight against knight
      {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", false},
      {"4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", false},  // bishops on both colours
      {"4kb2/8/8/8/8/8/8/4KB2 w - - 0 1", false},   // one bishop each, opposite colours
      {"4k3/8/8/8/8/8/8/3BKBN1 w - - 0 1", false},
      {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
      {"4k3/4p3/8/8/8/8/8/4KN2 w - - 0 1", false},
      {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", false},
      {"4k3/8/8/8/8/8/8/4KQ2 w - - 0 1", false},
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 100 3", true},  // mated, yet fifty moves
      {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 99 3", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isDraw(*positionFrom(c.fen)), c.draw) << c.fen;
}

// A very long game trimmed after every move, as the position command does:
// the history never passes its limit, and repetition counts equal the counts
// over the whole game whenever the reversible tail is still held.
TEST(Repetition, TrimmedHistoryStaysExactWithinTheReversibleTail) {
  auto pos = positionFrom(START_FEN);
  std::vector<uint64_t> keys;  // full key before each game move
  std::vector<bool> irreversible;
  std::mt19937 rng(7);
  Move lastOwn[2] = {MOVE_NONE, MOVE_NONE};
  int compared = 0, longest = 0, trims = 0;
  size_t longestGame = 0;
  for (int ply = 0; ply < 5000; ++ply) {
    std::vector<Move> legal = legalOf(*pos, generated(*pos));
    if (legal.empty()) {  // the game is over: start a new one
      ASSERT_TRUE(setFen(*pos, START_FEN));
      keys.clear();
      irreversible.clear();
      lastOwn[WHITE] = lastOwn[BLACK] = MOVE_NONE;
      continue;
    }
    // Mostly quiet piece moves, often undoing the side's previous move, so
    // that positions recur; now and then a pawn move or capture.
    std::vector<Move> quiet, other;
    for (Move m : legal) (isQuiet(m) && typeOf(movePiece(m)) != PAWN ? quiet : other).push_back(m);
    Move m = MOVE_NONE;
    Move back = lastOwn[pos->stm];
    Move reverse = makeMoveWord(moveTo(back), moveFrom(back), 0, 0, movePiece(back));
    if (back && rng() % 4 != 0 && std::find(quiet.begin(), quiet.end(), reverse) != quiet.end())
      m = reverse;
    else if (!other.empty() && (quiet.empty() || rng() % 40 == 0))
      m = other[rng() % other.size()];
    else
      m = quiet[rng() % quiet.size()];

    keys.push_back(fullKey(*pos));
    irreversible.push_back(!isQuiet(m) || typeOf(movePiece(m)) == PAWN);
    lastOwn[pos->stm] = m;
    ASSERT_TRUE(makeMove(*pos, m));
    longestGame = std::max(longestGame, keys.size());
    int held = pos->undoCount;
    trimHistory(*pos);
    trims += pos->undoCount < held;
    ASSERT_LE(pos->undoCount, HISTORY_GAME_LIMIT);

    int expected = 1, tail = 0;
    for (int i = int(keys.size()) - 1; i >= 0; --i) {
      ++tail;
      if (keys[i] == fullKey(*pos)) ++expected;
      if (irreversible[i]) break;
    }
    longest = std::max(longest, tail);
    if (tail <= pos->undoCount) {
      ASSERT_EQ(repetitionCount(*pos), expected) << "ply " << ply;
      ++compared;
    } else {
      // Only a tail that long is cut, and then the fifty-move rule holds.
      ASSERT_GE(pos->fifty, 100) << "ply " << ply;
      ASSERT_TRUE(isDraw(*pos));
    }
  }
  EXPECT_GT(compared, 4000);
  EXPECT_GT(longestGame, 2000u);
  EXPECT_GT(trims, 2);
  EXPECT_GT(longest, HISTORY_KEPT);
  ASSERT_EQ(inconsistency(*pos), "");
  // Room is left for a search line.
  MoveList list;
  generateAll(*pos, list);
  EXPECT_GT(list.count, 0u);
}

}  // namespace
