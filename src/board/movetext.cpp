#include "board/movetext.h"

#include "board/movegen.h"

// Row 0 is the eighth rank: square 36 has file 4 and row 4, giving e4.
std::string squareText(Square s) { return {char('a' + fileOf(s)), char('8' - rowOf(s))}; }

std::string moveToUci(Move m) {
  static constexpr char PromotionLetter[PIECE_CODES] = {0, 0, 0, 0, 'n', 'n', 'b', 'b', 'r', 'r', 'q', 'q', 0, 0};
  std::string text = squareText(moveFrom(m)) + squareText(moveTo(m));
  if (Piece promotion = movePromotion(m)) text += PromotionLetter[promotion];
  return text;
}

namespace {

// Castling as the king taking its own rook, or as the king's move to the g-
// or c-file.
std::string castlingText(Move m, int side, const Position& pos, bool kingTakesRook) {
  const Color c = movePiece(m) & 1;
  const Square to = kingTakesRook ? pos.castlingRook[c][side] : castledKingSquare(c, side);
  return squareText(moveFrom(m)) + squareText(to);
}

// The king's move to the g- or c-file names the castling only where the king
// travels two files or more: one file is the text of a king step, none no
// move at all. Then only the king taking its rook names it.
bool kingMoveNamesCastling(Move m, int side) {
  const int from = fileOf(moveFrom(m)), to = fileOf(castledKingSquare(movePiece(m) & 1, side));
  return from - to >= 2 || to - from >= 2;
}

}  // namespace

std::string moveText(Move m, const Position& pos) {
  const int side = castlingSide(pos, m);
  if (side < 0) return moveToUci(m);
  return castlingText(m, side, pos, pos.chess960 || !kingMoveNamesCastling(m, side));
}

// Writes no check or mate sign; parseMove strips those from its input instead. The list must hold
// this position's moves, since rivals are sought there.
std::string moveToSan(Move m, Position& pos, const MoveList& list) {
  static constexpr char PieceLetter[PIECE_CODES] = {0, 0, 0, 0, 'N', 'N', 'B', 'B', 'R', 'R', 'Q', 'Q', 'K', 'K'};
  const int side = castlingSide(pos, m);
  if (side >= 0) return side == 0 ? "O-O" : "O-O-O";

  const Square from = moveFrom(m), to = moveTo(m);
  const Piece piece = movePiece(m);
  std::string text;
  if (typeOf(piece) != PAWN) text += PieceLetter[piece];

  std::string hint;
  if (typeOf(piece) == PAWN && moveCaptured(m)) hint = std::string(1, char('a' + fileOf(from)));

  // Only legal rivals count when deciding how much of the origin to name.
  bool rival = false, sameFile = false, sameRank = false;
  for (uint64_t i = 0; i < list.count; ++i) {
    Move other = list.entries[i].move;
    if (movePiece(other) != piece || moveTo(other) != to || moveFrom(other) == from) continue;
    if (!makeMove(pos, other)) continue;
    unmakeMove(pos);
    rival = true;
    sameFile |= fileOf(moveFrom(other)) == fileOf(from);
    sameRank |= rowOf(moveFrom(other)) == rowOf(from);
  }
  if (rival) {
    // Knights on b1 and f3 give Nbd2, rooks on a1 and a5 give R1a3; the full square is written
    // only when rivals share both the file and the rank.
    if (!sameFile)
      hint = std::string(1, char('a' + fileOf(from)));
    else if (!sameRank)
      hint = std::string(1, char('8' - rowOf(from)));
    else
      hint = squareText(from);
  }

  text += hint;
  if (moveCaptured(m)) text += 'x';
  text += squareText(to);
  if (Piece promotion = movePromotion(m)) {
    text += '=';
    text += PieceLetter[promotion];
  }
  return text;
}

Move parseMove(const std::string& text, Position& pos) {
  std::string wanted = text;
  while (wanted.size() >= 3 && std::string_view("+#?!").find(wanted.back()) != std::string_view::npos)
    wanted.pop_back();
  // Coordinates may name the promotion piece in upper case (a7a8Q).
  if (wanted.size() == 5 && std::string_view("NBRQ").find(wanted[4]) != std::string_view::npos)
    wanted[4] = char(wanted[4] - 'A' + 'a');

  MoveList list;
  generateAll(pos, list);
  for (uint64_t i = 0; i < list.count; ++i) {
    Move m = list.entries[i].move;
    if (moveText(m, pos) == wanted && makeMove(pos, m)) {
      unmakeMove(pos);
      return m;
    }
  }
  // The other form of castling, once no move has the text as its own.
  for (uint64_t i = 0; i < list.count; ++i) {
    Move m = list.entries[i].move;
    const int side = castlingSide(pos, m);
    if (side < 0) continue;
    const bool named = castlingText(m, side, pos, true) == wanted ||
                       (kingMoveNamesCastling(m, side) && castlingText(m, side, pos, false) == wanted);
    if (named && makeMove(pos, m)) {
      unmakeMove(pos);
      return m;
    }
  }
  for (uint64_t i = 0; i < list.count; ++i) {
    Move m = list.entries[i].move;
    if (moveToSan(m, pos, list) == wanted && makeMove(pos, m)) {
      unmakeMove(pos);
      return m;
    }
  }
  return MOVE_NONE;
}
