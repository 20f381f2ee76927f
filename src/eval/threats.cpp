#include "eval/threats.h"

#include "board/bitops.h"
#include "eval/pawns.h"

// Reads the complete attack maps of both colours, so it runs after every
// other term has registered its attacks.
template <class Trace>
ScorePair evalThreats(Color c, const Position& pos, const EvalScratch& scratch, Trace& trace) {
  const Color enemy = c ^ 1;
  const Bitboard ours = scratch.attacks[c];
  const Bitboard theirs = scratch.attacks[enemy];
  const Bitboard ourPawns = pos.pieceBB[PAWN | c];
  const Bitboard targets = pos.pieceBB[KNIGHT | enemy] | pos.pieceBB[BISHOP | enemy] | pos.pieceBB[ROOK | enemy] |
                           pos.pieceBB[QUEEN | enemy];
  const Bitboard enemyOutnumbers = scratch.attacked2[enemy] & ~scratch.attacked2[c];

  // Enemy pieces we attack and they do not defend.
  const int hanging = popcount(ours & ~theirs & targets);

  // Our pawns out of reach of enemy pawns but attacked and not defended, or
  // attacked twice, out-numbering the defence, with no pawn defending.
  const Bitboard exposed = (theirs & ~ours) | (~scratch.attacks[PAWN | c] & enemyOutnumbers);
  const int weakPawns = popcount(ourPawns & ~scratch.attacks[PAWN | enemy] & exposed);

  // Contested squares where the enemy is not strongly placed.
  const int restricted = popcount(ours & theirs & ~(scratch.attacks[PAWN | enemy] | enemyOutnumbers));

  // Pawn attacks on pieces from pawns that are defended or not attacked.
  const Bitboard safePawns = ourPawns & (ours | ~theirs);
  const int safePawnThreats = popcount(pawnAttackSet(c, safePawns) & targets);

  return traced(trace, c, RestrictedPiece, restricted) + traced(trace, c, WeakPawn, weakPawns) +
         traced(trace, c, HangingPiece, hanging) + traced(trace, c, MinorAttacksOnMinors, scratch.minorOnMinor[c]) +
         traced(trace, c, MajorAttacksOnMinors, scratch.majorOnMinor[c]) +
         traced(trace, c, LesserAttacksOnRooks, scratch.minorOnRook[c]) +
         traced(trace, c, LesserAttacksOnQueen, scratch.onQueen[c]) + traced(trace, c, SafePawnThreat, safePawnThreats);
}

template ScorePair evalThreats(Color, const Position&, const EvalScratch&, NoTrace&);
template ScorePair evalThreats(Color, const Position&, const EvalScratch&, EvalTrace&);
