/*
 * Rebuilds a position's derived state from its board array, and compares two positions field by
 * field. The rebuild takes board as the truth, so it catches sums and sets that drifted from it
 * but not a wrong board, side to move, castling right or en-passant square. The comparison covers
 * those too, which suits checking that a move made and taken back restores everything.
 */
#pragma once

#include <cstring>
#include <string>

#include "board/position.h"
#include "board/types.h"
#include "board/zobrist.h"

// Position checks without a test framework, shared by the board tests and the
// fuzz targets.

// Everything the Position keeps incrementally, recomputed from the board;
// returns the first disagreement, or an empty text.
inline std::string inconsistency(const Position& pos) {
  Bitboard pieceBB[PIECE_CODES] = {}, colourBB[2] = {};
  int32_t count[PIECE_CODES] = {}, matUnits[2] = {}, mid = 0, end = 0;
  // Only piece-square terms enter key, so pos.key must leave out side to move, castling and en
  // passant.
  uint64_t key = 0;
  // The seed is 1, not 0; the incremental key must start from the same value to match.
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
    // A colour without a king keeps NO_SQUARE, and pos.kingSq must then hold that too.
    if (typeOf(c) == KING) kings[c & 1] = s;
  }
  // Starts at code 0, the empty square skipped above, so pos must keep an empty set and a zero
  // count there.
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
  // The counts are equal by now, so one bound serves both; records past it may differ.
  for (int i = 0; i < a.undoCount; ++i) {
    const UndoRecord &x = a.undo[i], &y = b.undo[i];
    if (x.castling != y.castling || x.epSquare != y.epSquare || x.fifty != y.fifty || x.key != y.key ||
        x.move != y.move || x.pawnKey != y.pawnKey || x.pieceKey != y.pieceKey || x.psqMid != y.psqMid ||
        x.psqEnd != y.psqEnd)
      return false;
  }
  return true;
}
