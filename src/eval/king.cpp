#include "eval/king.h"

#include "board/attacks.h"
#include "board/bitops.h"

namespace {

// What a king danger costs: nothing up to KING_DANGER_FREE, above that its
// square over the middlegame divisor and itself over the endgame divisor.
constexpr int KING_DANGER_FREE = 100;
constexpr int KING_DANGER_MID_DIVISOR = 720;
constexpr int KING_DANGER_END_DIVISOR = 20;

// Shield points by the row of the owner's rearmost pawn on a file: none on the
// file (0 for White, 7 for Black) or a pawn far up the board scores 3, a pawn
// on its starting rank 0.
constexpr int ShieldPoints[2][8] = {
    {3, 3, 3, 3, 2, 1, 0, 3},
    {3, 0, 1, 2, 3, 3, 3, 3},
};

// Storm points by the row of the enemy's rearmost pawn on a file: the closer
// an enemy pawn has come to the king's side, the more, up to its third rank.
constexpr int StormPoints[2][8] = {
    {0, 0, 0, 1, 2, 3, 0, 0},
    {0, 0, 3, 2, 1, 0, 0, 0},
};

int clampPoints(int points) { return points < 0 ? 0 : points > 9 ? 9 : points; }

}  // namespace

template <class Trace>
ScorePair evalKing(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                   Trace& trace) {
  const Color enemy = c ^ 1;
  const Square k = pos.kingSq[c];
  const int kf = fileOf(k);

  // Shelter and storm over the king's file and its neighbours; the guard slots
  // stand for the missing file beyond the a- or h-file.
  int shield = 0, storm = 0;
  for (int slot = kf; slot <= kf + 2; ++slot) {
    shield += ShieldPoints[c][entry.rearmost[slot][c]];
    storm += StormPoints[c][entry.rearmost[slot][enemy]];
  }
  ScorePair score =
      traced(trace, c, KingPawnShield[clampPoints(shield)]) + traced(trace, c, KingPawnStorm[clampPoints(storm)]);

  // Register the king's own attacks.
  const Bitboard before = scratch.attacks[c];
  const Bitboard zone = KingAttacks[k];
  scratch.attacked2[c] |= zone & scratch.attacks[c];
  scratch.attacks[KING | c] |= zone;
  scratch.attacks[c] |= zone;

  const SafeChecks checks = findSafeChecks(c, pos, scratch, occupancy);
  if (checks.rook) score += traced(trace, c, RookSafeChecksPenalty);
  if (checks.queen) score += traced(trace, c, QueenSafeChecksPenalty);
  if (checks.bishop) score += traced(trace, c, BishopSafeChecksPenalty);
  if (checks.knight) score += traced(trace, c, KnightSafeChecksPenalty);

  // King danger: the weight of the attackers, the undefended squares of the
  // zone the enemy hits, and the safe checks.
  const int attackers = scratch.kingAttackers[enemy] * scratch.kingAttackWeight[enemy];
  trace.attackers(c, attackers);
  const int danger = attackers + tracedDanger(trace, c, KingDangerInit, 1) +
                     tracedDanger(trace, c, KingDangerWeakSquares, popcount(zone & scratch.attacks[enemy] & ~before)) +
                     tracedDanger(trace, c, KingDangerKnightChecks, popcount(checks.knight)) +
                     tracedDanger(trace, c, KingDangerBishopChecks, popcount(checks.bishop)) +
                     tracedDanger(trace, c, KingDangerRookChecks, popcount(checks.rook)) +
                     tracedDanger(trace, c, KingDangerQueenChecks, popcount(checks.queen)) +
                     tracedDanger(trace, c, KingDangerNoEnemyQueen, pos.count[QUEEN | enemy] ? 0 : 1);
  return score - kingDangerPenalty(danger);
}

template ScorePair evalKing(Color, const Position&, EvalScratch&, const PawnEntry&, Bitboard, NoTrace&);
template ScorePair evalKing(Color, const Position&, EvalScratch&, const PawnEntry&, Bitboard, EvalTrace&);

// Squares an enemy piece could check from without being taken at once:
// undefended, or defended once by the queen or king only and attacked twice.
// A square counts for one kind only: rook before queen before bishop.
SafeChecks findSafeChecks(Color c, const Position& pos, const EvalScratch& scratch, Bitboard occupancy) {
  const Color enemy = c ^ 1;
  const Square k = pos.kingSq[c];
  const Bitboard lightlyDefended =
      scratch.attacked2[enemy] & ~scratch.attacked2[c] & (scratch.attacks[QUEEN | c] | scratch.attacks[KING | c]);
  const Bitboard safe = ~pos.colourBB[enemy] & (~scratch.attacks[c] | lightlyDefended);

  // The king's rook and bishop lines, looked up once; the queen uses both.
  const bool queens = pos.count[QUEEN | enemy] != 0;
  const Bitboard rookLines = queens || pos.count[ROOK | enemy] ? rookAttacks(k, occupancy) : 0;
  const Bitboard bishopLines = queens || pos.count[BISHOP | enemy] ? bishopAttacks(k, occupancy) : 0;

  SafeChecks checks{0, 0, 0, 0};
  if (pos.count[ROOK | enemy]) checks.rook = rookLines & scratch.attacks[ROOK | enemy] & safe;
  if (queens) checks.queen = (rookLines | bishopLines) & scratch.attacks[QUEEN | enemy] & safe & ~checks.rook;
  if (pos.count[BISHOP | enemy]) checks.bishop = bishopLines & scratch.attacks[BISHOP | enemy] & safe & ~checks.queen;
  if (pos.count[KNIGHT | enemy]) checks.knight = KnightAttacks[k] & scratch.attacks[KNIGHT | enemy] & safe;
  return checks;
}

ScorePair kingDangerPenalty(int danger) {
  if (danger <= KING_DANGER_FREE) return {0, 0};
  return {danger * danger / KING_DANGER_MID_DIVISOR, danger / KING_DANGER_END_DIVISOR};
}
