#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/position.h"
#include "board/zobrist.h"

// Shared helpers of the board tests: square sets by name, positions from FEN
// and from-scratch recomputation of everything the Position keeps
// incrementally.

inline Square squareOf(const std::string& name) { return (8 - (name[1] - '0')) * 8 + (name[0] - 'a'); }

// "a2 a3 h8" -> the set of those squares.
inline Bitboard squares(const std::string& names) {
  std::istringstream in(names);
  Bitboard b = 0;
  for (std::string name; in >> name;) b |= squareBit(squareOf(name));
  return b;
}

inline std::unique_ptr<Position> positionFrom(const std::string& fen) {
  auto pos = std::make_unique<Position>();
  EXPECT_TRUE(setFen(*pos, fen)) << fen;
  return pos;
}

inline std::vector<Move> generated(const Position& pos, void (*generate)(const Position&, MoveList&) = generateAll) {
  MoveList list;
  generate(pos, list);
  std::vector<Move> moves;
  for (uint64_t i = 0; i < list.count; ++i) moves.push_back(list.entries[i].move);
  return moves;
}

inline std::vector<std::string> uciTexts(const std::vector<Move>& moves) {
  std::vector<std::string> texts;
  for (Move m : moves) texts.push_back(moveToUci(m));
  return texts;
}

// The generated (pseudo-legal) move with this coordinate text, or MOVE_NONE.
inline Move generatedMove(const Position& pos, const std::string& uci) {
  for (Move m : generated(pos, inCheck(pos) ? generateEvasions : generateAll))
    if (moveToUci(m) == uci) return m;
  return MOVE_NONE;
}

inline std::vector<Move> legalOf(Position& pos, const std::vector<Move>& moves) {
  std::vector<Move> legal;
  for (Move m : moves)
    if (makeMove(pos, m)) {
      unmakeMove(pos);
      legal.push_back(m);
    }
  return legal;
}

// Plays coordinate moves that must all be legal.
inline void play(Position& pos, const std::string& moves) {
  std::istringstream in(moves);
  for (std::string text; in >> text;) {
    Move m = parseMove(text, pos);
    ASSERT_NE(m, MOVE_NONE) << text;
    ASSERT_TRUE(makeMove(pos, m)) << text;
  }
}

// Everything the Position keeps incrementally, recomputed from the board;
// returns the first disagreement, or an empty text.
inline std::string inconsistency(const Position& pos) {
  Bitboard pieceBB[PIECE_CODES] = {}, colourBB[2] = {};
  int32_t count[PIECE_CODES] = {}, matUnits[2] = {}, mid = 0, end = 0;
  uint64_t key = 0;
  uint32_t pawnKey = 1;
  Square kings[2] = {NO_SQUARE, NO_SQUARE};
  for (Square s = 0; s < 64; ++s) {
    Piece c = pos.board[s];
    if (!c) continue;
    pieceBB[c] |= squareBit(s);
    colourBB[c & 1] |= squareBit(s);
    ++count[c];
    matUnits[c & 1] += MaterialUnits[c];
    key ^= ZobristPiece[s][c];
    pawnKey ^= ZobristPawn[s][c];
    mid += Psq[c][s].mid;
    end += Psq[c][s].end;
    if (typeOf(c) == KING) kings[c & 1] = s;
  }
  for (int c = 0; c < PIECE_CODES; ++c) {
    if (pieceBB[c] != pos.pieceBB[c]) return "pieceBB " + std::to_string(c);
    if (count[c] != pos.count[c]) return "count " + std::to_string(c);
  }
  for (int c = 0; c < 2; ++c) {
    if (colourBB[c] != pos.colourBB[c]) return "colourBB " + std::to_string(c);
    if (matUnits[c] != pos.matUnits[c]) return "matUnits " + std::to_string(c);
    if (kings[c] != pos.kingSq[c]) return "kingSq " + std::to_string(c);
  }
  if (key != pos.key) return "key";
  if (pawnKey != pos.pawnKey) return "pawnKey";
  if (mid != pos.psqMid || end != pos.psqEnd) return "psq sums";
  return "";
}

// Equal as positions: every field and the undo records in use.
inline bool samePosition(const Position& a, const Position& b) {
  auto sameBytes = [](const void* x, const void* y, size_t n) { return std::memcmp(x, y, n) == 0; };
  if (!sameBytes(a.pieceBB, b.pieceBB, sizeof(a.pieceBB)) || !sameBytes(a.colourBB, b.colourBB, sizeof(a.colourBB)) ||
      !sameBytes(a.board, b.board, sizeof(a.board)) || !sameBytes(a.count, b.count, sizeof(a.count)) ||
      !sameBytes(a.kingSq, b.kingSq, sizeof(a.kingSq)) || !sameBytes(a.matUnits, b.matUnits, sizeof(a.matUnits)))
    return false;
  if (a.castling != b.castling || a.epSquare != b.epSquare || a.fifty != b.fifty || a.key != b.key ||
      a.pawnKey != b.pawnKey || a.psqMid != b.psqMid || a.psqEnd != b.psqEnd || a.stm != b.stm ||
      a.undoCount != b.undoCount)
    return false;
  for (int i = 0; i < a.undoCount; ++i) {
    const UndoRecord &x = a.undo[i], &y = b.undo[i];
    if (x.castling != y.castling || x.epSquare != y.epSquare || x.fifty != y.fifty || x.key != y.key ||
        x.move != y.move || x.pawnKey != y.pawnKey || x.pieceKey != y.pieceKey || x.psqMid != y.psqMid ||
        x.psqEnd != y.psqEnd)
      return false;
  }
  return true;
}
