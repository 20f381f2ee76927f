#include "board/see.h"

#include "board/attacks.h"
#include "board/bitops.h"

namespace {

// Larger than every piece value, so even a lone king is found as attacker.
constexpr int NO_ATTACKER_VALUE = 20001;

}  // namespace

// Both sides alternately capture on s with their least valuable attacker and
// may stop whenever going on would lose; x-ray attackers join because the
// slider attacks are looked up with the shrinking occupancy.
int see(const Position& pos, Square s, Color side, int standPat, int valueOnSquare, Bitboard occupancy) {
  const Bitboard* bb = pos.pieceBB;
  Bitboard attackers = ((rookAttacks(s, occupancy) & (bb[ROOK | side] | bb[QUEEN | side])) |
                        (bishopAttacks(s, occupancy) & (bb[BISHOP | side] | bb[QUEEN | side])) |
                        (PawnAttacks[s][side ^ 1] & bb[PAWN | side]) | (KingAttacks[s] & bb[KING | side]) |
                        (KnightAttacks[s] & bb[KNIGHT | side])) &
                       occupancy;
  if (!attackers) return standPat;

  Square from = NO_SQUARE;
  int fromValue = NO_ATTACKER_VALUE;
  while (attackers) {
    Square a = popLsb(attackers);
    int value = PieceValue[pos.board[a]];
    if (value < fromValue) {
      fromValue = value;
      from = a;
    }
  }
  int e = see(pos, s, side ^ 1, -(standPat + valueOnSquare), fromValue, occupancy & ~SquareBB[from]);
  return standPat > -e ? standPat : -e;
}

int seeMove(const Position& pos, Move m) {
  const Piece piece = movePiece(m), promotion = movePromotion(m);
  int gain = PieceValue[moveCaptured(m)];
  Piece standing = piece;
  if (promotion) {
    gain += PieceValue[promotion] - 100;
    standing = promotion;
  }
  Bitboard occupancy = (pos.colourBB[WHITE] | pos.colourBB[BLACK]) & ~SquareBB[moveFrom(m)];
  return -see(pos, moveTo(m), colorOf(piece) ^ 1, -gain, PieceValue[standing], occupancy);
}
