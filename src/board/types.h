#pragma once

#include <cstdint>

// The board vocabulary shared by every part of the engine.
//
// Squares run a8 = 0 ... h8 = 7, a7 = 8 ... h1 = 63 (row 0 is the eighth rank).
// A Bitboard holds square s in bit 63 - s, so a8 is the most significant bit
// and sets are walked lowest bit first: from h1 towards a8.

using Bitboard = uint64_t;
using Square = int;
using Color = int;
using Piece = int;
using Move = uint32_t;

constexpr Color WHITE = 0;
constexpr Color BLACK = 1;

constexpr Square NO_SQUARE = 64;

// Piece codes are type | colour; every per-piece table has PIECE_CODES entries.
constexpr Piece NO_PIECE = 0;
constexpr Piece PAWN = 2;
constexpr Piece KNIGHT = 4;
constexpr Piece BISHOP = 6;
constexpr Piece ROOK = 8;
constexpr Piece QUEEN = 10;
constexpr Piece KING = 12;
constexpr int PIECE_CODES = 14;

constexpr Color colorOf(Piece code) { return code & 1; }
constexpr Piece typeOf(Piece code) { return code & ~1; }

constexpr int fileOf(Square s) { return s & 7; }
constexpr int rowOf(Square s) { return s >> 3; }
// Square as seen by the owner of a piece: Black's view is the vertical mirror.
constexpr Square ownView(Square s, Color c) { return c == WHITE ? s : s ^ 56; }

constexpr Bitboard FILE_A_BB = 0x8080808080808080ULL;
constexpr Bitboard FILE_H_BB = 0x0101010101010101ULL;
constexpr Bitboard RANK_8_BB = 0xff00000000000000ULL;
constexpr Bitboard RANK_1_BB = 0x00000000000000ffULL;
// Squares whose row + file is even: a8, h1 and the other light squares.
constexpr Bitboard LIGHT_SQUARES = 0xaa55aa55aa55aa55ULL;

constexpr Bitboard squareBit(Square s) { return 0x8000000000000000ULL >> s; }

// Move word: from bits 0-5, to 6-11, promotion code 12-15, captured code 16-19,
// moving piece code 20-23; bits 24-31 are always 0.
constexpr Move MOVE_NONE = 0;

constexpr Square moveFrom(Move m) { return m & 63; }
constexpr Square moveTo(Move m) { return (m >> 6) & 63; }
constexpr Piece movePromotion(Move m) { return (m >> 12) & 15; }
constexpr Piece moveCaptured(Move m) { return (m >> 16) & 15; }
constexpr Piece movePiece(Move m) { return (m >> 20) & 15; }
constexpr Move makeMoveWord(Square from, Square to, Piece promotion, Piece captured, Piece piece) {
  return Move(from) | Move(to) << 6 | Move(promotion) << 12 | Move(captured) << 16 | Move(piece) << 20;
}
// Quiet: neither captures nor promotes.
constexpr bool isQuiet(Move m) { return (m & 0xff000) == 0; }

// The most pseudo-legal moves a side can have in a position that setFen
// accepts (one king a side, any number of other pieces; set-up boards can
// pass 256). With n pieces of its own, counted by the square moved from: at
// most 27 moves for each piece but the king and 10 for the king (eight steps,
// two castlings). Counted by the square moved to, of the 64 - n it does not
// occupy: at most 16 onto each (the first piece on each of the eight lines
// through the square, and eight knight squares), plus three more for each of
// at most 24 pawn moves onto the last rank (four promotions each) and two
// for castling. The largest of the smaller counts over n is 682 (n = 26).
constexpr int mostPseudoLegalMoves() {
  int most = 0;
  for (int n = 1; n <= 64; ++n) {
    const int byOrigin = 27 * (n - 1) + 10;
    const int byTarget = 16 * (64 - n) + 3 * 24 + 2;
    const int bound = byOrigin < byTarget ? byOrigin : byTarget;
    if (bound > most) most = bound;
  }
  return most;
}

// A generated move list, long enough for every position: generators append
// without a test. They write only the move half of an entry; the score half
// belongs to move ordering.
constexpr int MAX_MOVES = mostPseudoLegalMoves();

struct MoveEntry {
  Move move;
  int32_t score;
};

struct MoveList {
  MoveEntry entries[MAX_MOVES];
  uint64_t count;

  void add(Move m) { entries[count++].move = m; }
};

// Scores are centipawns from the side to move's point of view. Being mated
// in n plies scores n - MATE_SCORE; the thresholds of mate scores are here.
constexpr int MATE_SCORE = 32767;
constexpr int MATE_BOUND = MATE_SCORE - 128;     // 32639: magnitudes from here up are mates, shown as such
constexpr int TT_MATE_BAND = MATE_SCORE - 49;    // 32718: the table stores these relative to the node
constexpr int NON_MATE_LIMIT = MATE_SCORE - 51;  // 32716: null-move and singular scores beyond this are mates
constexpr int TB_WIN_SCORE = 22639;
