#include "board/see.h"

#include "board/attacks.h"
#include "board/bitops.h"

// Both sides alternately capture on s with their least valuable attacker and
// may stop whenever going on would lose. The exchange is played forward once,
// keeping each level's stand-pat balance, and then settled from the last
// capture back: each side takes the better of stopping and going on.
//
// The attackers of both sides are found once; a capture can only uncover a
// slider behind the capturing piece, so only the slider lines are looked up
// again, with the shrunken occupancy (a knight stands on no line through s).
// Piece values rise strictly with the type, so the least valuable attacker is
// the lowest type present, and among pieces of one type the first square.
int see(const Position& pos, Square s, Color side, int standPat, int valueOnSquare, Bitboard occupancy) {
  const Bitboard* bb = pos.pieceBB;
  const Bitboard straight = bb[ROOK | WHITE] | bb[ROOK | BLACK] | bb[QUEEN | WHITE] | bb[QUEEN | BLACK];
  const Bitboard diagonal = bb[BISHOP | WHITE] | bb[BISHOP | BLACK] | bb[QUEEN | WHITE] | bb[QUEEN | BLACK];
  Bitboard attackers = (rookAttacks(s, occupancy) & straight) | (bishopAttacks(s, occupancy) & diagonal) |
                       (PawnAttacks[s][BLACK] & bb[PAWN | WHITE]) | (PawnAttacks[s][WHITE] & bb[PAWN | BLACK]) |
                       (KnightAttacks[s] & (bb[KNIGHT | WHITE] | bb[KNIGHT | BLACK])) |
                       (KingAttacks[s] & (bb[KING | WHITE] | bb[KING | BLACK]));

  // Every capture empties one more square, so there are at most 64 levels.
  int standPats[64];
  int levels = 0;
  for (;;) {
    attackers &= occupancy;
    const Bitboard own = attackers & pos.colourBB[side];
    if (!own) break;
    Piece type = PAWN;
    while (!(own & bb[type | side])) type += 2;
    const Square from = lsb(own & bb[type | side]);

    standPats[levels++] = standPat;
    standPat = -(standPat + valueOnSquare);
    valueOnSquare = PieceValue[type];
    occupancy &= ~SquareBB[from];
    if (type != KNIGHT) attackers |= (rookAttacks(s, occupancy) & straight) | (bishopAttacks(s, occupancy) & diagonal);
    side ^= 1;
  }

  int value = standPat;
  while (levels > 0) {
    const int stop = standPats[--levels];
    value = stop > -value ? stop : -value;
  }
  return value;
}

namespace {

// What the move wins at once and the value of the piece it leaves on the
// target square.
struct MoveGain {
  int gain;
  Piece standing;
};

MoveGain moveGain(Move m) {
  const Piece promotion = movePromotion(m);
  if (promotion) return {PieceValue[moveCaptured(m)] + PieceValue[promotion] - PieceValue[PAWN], promotion};
  return {PieceValue[moveCaptured(m)], movePiece(m)};
}

// Castling neither wins nor risks anything: the king lands on a square no
// enemy attacks. The exchange on the move's target would be one on the
// rook's square when the king takes its rook.
bool castles(const Position& pos, Move m) {
  return isQuiet(m) && typeOf(movePiece(m)) == KING && castlingSide(pos, m) >= 0;
}

}  // namespace

int seeMove(const Position& pos, Move m) {
  if (castles(pos, m)) return 0;
  const MoveGain g = moveGain(m);
  Bitboard occupancy = (pos.colourBB[WHITE] | pos.colourBB[BLACK]) & ~SquareBB[moveFrom(m)];
  return -see(pos, moveTo(m), colorOf(movePiece(m)) ^ 1, -g.gain, PieceValue[g.standing], occupancy);
}

bool seeAtLeast(const Position& pos, Move m, int threshold) {
  if (castles(pos, m)) return threshold <= 0;
  const MoveGain g = moveGain(m);
  if (g.gain - PieceValue[g.standing] >= threshold) return true;
  if (g.gain < threshold) return false;
  return seeMove(pos, m) >= threshold;
}
