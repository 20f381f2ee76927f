#pragma once

#include <cstdint>
#include <string>

#include "board/score.h"
#include "board/types.h"

// The board state one search thread works on: placement kept three ways,
// the rule state, incrementally kept keys and piece-square sums, and the undo
// history that makes moves reversible and feeds repetition detection.

constexpr uint8_t WHITE_OO = 1;
constexpr uint8_t WHITE_OOO = 2;
constexpr uint8_t BLACK_OO = 16;
constexpr uint8_t BLACK_OOO = 32;

constexpr int MaterialUnits[PIECE_CODES] = {0, 0, 0, 0, 3, 3, 3, 3, 5, 5, 10, 10, 0, 0};

// The right of each colour (0 white, 1 black) and side (0 king side, 1 queen side).
constexpr uint8_t CastlingRight[2][2] = {{WHITE_OO, WHITE_OOO}, {BLACK_OO, BLACK_OOO}};

// The squares of castling (a8 = 0, h1 = 63).
constexpr Square A8 = 0, C8 = 2, D8 = 3, E8 = 4, F8 = 5, G8 = 6, H8 = 7;
constexpr Square A1 = 56, B1 = 57, C1 = 58, D1 = 59, E1 = 60, F1 = 61, G1 = 62, H1 = 63;

// Whatever the array, castling ends with the king on the g- or c-file and the
// rook beside it on the f- or d-file, on the colour's first rank.
constexpr Square castledKingSquare(Color c, int side) { return ownView(side == 0 ? G1 : C1, c); }
constexpr Square castledRookSquare(Color c, int side) { return ownView(side == 0 ? F1 : D1, c); }

// Castling in the standard array, king on e and rooks in the corners: king
// from, king to, piece = king code; promotion and captured are 0. Every other
// array writes castling as the king taking its own rook (from = the king's
// square, to = the rook's), which no other move does while the right lasts.
constexpr Move CastleShortMove[2] = {makeMoveWord(E1, G1, 0, 0, KING | WHITE),
                                     makeMoveWord(E8, G8, 0, 0, KING | BLACK)};
constexpr Move CastleLongMove[2] = {makeMoveWord(E1, C1, 0, 0, KING | WHITE), makeMoveWord(E8, C8, 0, 0, KING | BLACK)};

// What each square's move leaves of the rights in the standard array; a
// position keeps its own table for the array it was set up with.
extern const uint8_t CastlingMask[64];

// The piece-square values of every piece code, Black's entries negated: the
// position keeps their sums (psqMid, psqEnd) as pieces come and go. The
// evaluation fills the table from its weights.
extern ScorePair Psq[PIECE_CODES][64];

inline constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// What a move cannot give back by itself. The piece-square key, pawn key and
// piece-square sums are kept as well, so taking a move back restores them
// instead of recomputing them.
struct UndoRecord {
  uint8_t castling;
  uint8_t epSquare;
  int32_t fifty;
  uint64_t key;  // fullKey of the position before the move
  Move move;     // MOVE_NONE for a null move
  uint32_t pawnKey;
  uint64_t pieceKey;
  int32_t psqMid;
  int32_t psqEnd;
};
static_assert(sizeof(UndoRecord) == 40);

// Room for the game history plus the deepest search line. The position
// command trims game histories longer than HISTORY_GAME_LIMIT (trimHistory).
constexpr int MAX_HISTORY = 1024;
constexpr int HISTORY_GAME_LIMIT = 768;
constexpr int HISTORY_KEPT = 256;

struct Position {
  Bitboard pieceBB[PIECE_CODES];
  Bitboard colourBB[2];
  uint8_t board[64];
  uint8_t castling;
  int32_t count[PIECE_CODES];
  uint8_t epSquare;
  int32_t fifty;
  uint64_t key;
  uint8_t kingSq[2];
  int32_t matUnits[2];
  uint32_t pawnKey;
  int32_t psqMid;
  int32_t psqEnd;
  uint8_t stm;
  // The castling geometry, fixed when the position is set up and the same
  // for every position of its game: the rook of each right, the move word
  // that castles with it (MOVE_NONE without the right), the squares that
  // must be empty (those the king and the rook pass over or land on, but
  // their own), the squares the king passes over and lands on, and what a
  // move from or to each square leaves of the rights. chess960: the game is
  // Chess960 (UCI_Chess960), whose castling is written as the king taking
  // its rook.
  uint8_t castlingRook[2][2];
  Move castlingMove[2][2];
  Bitboard castlingPath[2][2];
  Bitboard castlingKingPath[2][2];
  uint8_t castlingMask[64];
  bool chess960;
  UndoRecord undo[MAX_HISTORY];
  int32_t undoCount;
};

// Sets the position from FEN: eight ranks of eight files, then optionally the
// side to move, castling, the en-passant square ("-" or a square) and the
// move counters. Castling is "-" or at most one letter for each right: K, Q,
// k, q, or the file of the rook (A-H for White, a-h for Black; Shredder-FEN,
// or X-FEN beside the letters). K and Q name the outermost rook on that side
// of the king, as X-FEN has it (the corner rooks of the standard array), and
// grant nothing without king and rook on the first rank; chess960 only
// chooses how castling is written. On failure
// prints one line ("Invalid fen " and the text, or an "info string" for a
// file letter that names no rook or a king not between its rooks), leaves the
// position exactly as it was and returns false.
bool setFen(Position& pos, const std::string& fen, bool chess960 = false);
void setStartPosition(Position& pos, bool chess960 = false);

// The side (0 king side, 1 queen side) that m castles to in pos, or -1 when m
// does not castle there.
inline int castlingSide(const Position& pos, Move m) {
  const Color c = movePiece(m) & 1;
  for (int side = 0; side < 2; ++side)
    if (m == pos.castlingMove[c][side] && (pos.castling & CastlingRight[c][side])) return side;
  return -1;
}

// Makes a pseudo-legal move; returns false (position unchanged) when it would
// leave the mover's king attacked.
bool makeMove(Position& pos, Move m);
void unmakeMove(Position& pos);
void makeNullMove(Position& pos);
void unmakeNullMove(Position& pos);

uint64_t fullKey(const Position& pos);
// The fullKey of the position a pseudo-legal move leads to, without making
// it, so the search can start loading the move's table slot early.
uint64_t keyAfter(const Position& pos, Move m);

bool isSquareAttacked(const Position& pos, Square s, Color by);
bool inCheck(const Position& pos);

int repetitionCount(const Position& pos);
// A dead position: no sequence of legal moves can end in mate. That is bare
// kings, a king and one minor piece against a bare king, or nothing but
// bishops that all stand on squares of one colour. Knight against knight or
// bishop against knight can still be mated, so they play on.
bool deadPosition(const Position& pos);
// Repetition, the fifty-move rule or a dead position.
bool isDraw(const Position& pos);

// Drops the oldest undo records once the game history passes
// HISTORY_GAME_LIMIT, keeping the newest HISTORY_KEPT. Repetition results stay
// exact: a reversible tail that long means the fifty-move draw applies.
void trimHistory(Position& pos);
