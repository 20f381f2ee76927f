/*
 * Scores a position in centipawns from the side to move's point of view. evaluateWith starts from
 * the piece-square sums the position keeps, returns their blend at once when they are lopsided,
 * and otherwise adds White's terms and subtracts Black's. The terms communicate through one
 * EvalScratch: pawns come first, then knights, bishops, rooks and queens, both colours of a type
 * before the next, because later terms read the attack sets and counters left by earlier ones. The
 * same code runs with noTrace or with an EvalTrace, from which tracedEvaluation rebuilds the
 * score.
 */
#include "eval/evaluate.h"

#include <cstdlib>

#include "board/attacks.h"
#include "board/bitops.h"
#include "board/see.h"
#include "eval/king.h"
#include "eval/threats.h"

// White: d4, e4, d5, e5, d6, e6. Black: d3, e3, d4, e4, d5, e5.
const Bitboard CenterMask[2] = {
    squareBit(35) | squareBit(36) | squareBit(27) | squareBit(28) | squareBit(19) | squareBit(20),
    squareBit(43) | squareBit(44) | squareBit(35) | squareBit(36) | squareBit(27) | squareBit(28),
};

namespace {

// Applied by blend after the phase mix, so it is worth the same in the middle game and the
// endgame.
constexpr int TEMPO = 20;

// The lazy exit's margin: this base plus a share of the pieces' material.
constexpr int LAZY_MARGIN = 300;
// With all the starting pieces the material is 1240 + 1320 + 2000 + 2000 = 6560, so the margin is
// 300 + 102 = 402; with pawns and kings alone it is 300.
constexpr int LAZY_MATERIAL_DIVISOR = 64;

// What a piece adds to kingAttackWeight when it attacks the enemy king zone.
constexpr int KingZoneAttackWeight[PIECE_CODES] = {0, 0, 0, 0, 16, 16, 6, 6, 10, 10, 8, 8, 0, 0};

// True when the piece stands on its seventh rank and has something to attack there: an enemy pawn
// on that rank, or the enemy king shut in on its back rank.
bool onSeventhWithTarget(Color c, Square s, const Position& pos) {
  const Color enemy = c ^ 1;
  const int seventh = c == WHITE ? 1 : 6;
  const int enemyBack = c == WHITE ? 0 : 7;
  if (rowOf(s) != seventh) return false;
  // Rows count down from the eighth rank, eight bits each: row 1 shifts by 8 to rank 7, row 6
  // shifts by 48 to rank 2.
  const Bitboard rankMask = RANK_8_BB >> (8 * seventh);
  return (pos.pieceBB[PAWN | enemy] & rankMask) || rowOf(pos.kingSq[enemy]) == enemyBack;
}

// A rearmost row on the colour's own promotion rank (row 0 for White, 7 for Black) stands for a
// file without pawns, since no pawn can stay there. The file index is shifted by one in the table.
bool fileHasOwnPawn(const PawnEntry& entry, Square s, Color c) {
  return entry.rearmost[fileOf(s) + 1][c] != (c == WHITE ? 0 : 7);
}

// The common procedure of the four piece terms, specialised per type.
template <int TYPE, class Trace>
ScorePair evalPieces(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                     const Bitboard kingZones[2], Trace& trace) {
  const Color enemy = c ^ 1;
  const Bitboard enemyMinors = pos.pieceBB[KNIGHT | enemy] | pos.pieceBB[BISHOP | enemy];
  const Bitboard enemyRooks = pos.pieceBB[ROOK | enemy];
  const Bitboard enemyQueens = pos.pieceBB[QUEEN | enemy];
  const Square enemyKing = pos.kingSq[enemy];

  // Mobility counts empty squares only, so captures add nothing, and leaves out squares that
  // cheaper enemy pieces attack. The enemy's attack sets of those cheaper types must therefore be
  // complete before this type is evaluated.
  Bitboard mobilityArea = ~occupancy & ~scratch.attacks[PAWN | enemy];
  if constexpr (TYPE == ROOK || TYPE == QUEEN)
    mobilityArea &= ~(scratch.attacks[KNIGHT | enemy] | scratch.attacks[BISHOP | enemy]);
  if constexpr (TYPE == QUEEN) mobilityArea &= ~scratch.attacks[ROOK | enemy];

  // Enemy pieces worth more than this one. For the queen it stays empty, and her branch below does
  // not use it.
  Bitboard stronger = 0;
  if constexpr (TYPE == KNIGHT || TYPE == BISHOP) stronger = enemyRooks | enemyQueens;
  if constexpr (TYPE == ROOK) stronger = enemyQueens;

  ScorePair score{0, 0};
  for (Bitboard b = pos.pieceBB[TYPE | c]; b;) {
    const Square s = popLsb(b);
    const int distance = kingDistance(s, enemyKing);

    Bitboard a;
    if constexpr (TYPE == KNIGHT) {
      a = KnightAttacks[s];
      score += traced(trace, c, KnightKingDist[distance]);
    } else if constexpr (TYPE == BISHOP) {
      a = bishopAttacks(s, occupancy);
      score += traced(trace, c, BishopKingDist[distance]);
    } else if constexpr (TYPE == ROOK) {
      a = rookAttacks(s, occupancy);
      score += traced(trace, c, RookKingDist[distance]);
    } else {
      a = queenAttacks(s, occupancy);
      score += traced(trace, c, QueenKingDist[distance]);
    }

    // attacked2 must be updated before attacks: a square belongs to it only if an earlier attack
    // of this colour already covers it. In the other order every attacked square would count as
    // attacked twice.
    scratch.attacked2[c] |= a & scratch.attacks[c];
    scratch.attacks[TYPE | c] |= a;
    scratch.attacks[c] |= a;

    // A piece counts once however many zone squares it hits. The zone is the ring of squares
    // around the king, without the king's own square.
    if (a & kingZones[enemy]) {
      scratch.kingAttackers[c] += 1;
      scratch.kingAttackWeight[c] += KingZoneAttackWeight[TYPE];
    }

    // These counters add up over attackers, so an enemy rook hit by both a knight and a bishop
    // adds 2 to minorOnRook.
    if constexpr (TYPE == KNIGHT || TYPE == BISHOP) {
      scratch.minorOnRook[c] += popcount(a & enemyRooks);
      scratch.onQueen[c] += popcount(a & enemyQueens);
      scratch.minorOnMinor[c] += popcount(a & enemyMinors);
    } else if constexpr (TYPE == ROOK) {
      scratch.onQueen[c] += popcount(a & enemyQueens);
      scratch.majorOnMinor[c] += popcount(a & enemyMinors);
    } else {
      scratch.majorOnMinor[c] += popcount(a & enemyMinors);
    }

    // The count is used directly as a table index, so each mobility table needs entries from 0 to
    // the piece's longest reach: 8 for a knight, 13 for a bishop, 14 for a rook and 27 for a
    // queen.
    const int mobility = popcount(a & mobilityArea);
    if constexpr (TYPE == KNIGHT) score += traced(trace, c, KnightMobility[mobility]);
    if constexpr (TYPE == BISHOP) score += traced(trace, c, BishopMobility[mobility]);
    if constexpr (TYPE == ROOK) score += traced(trace, c, RookMobility[mobility]);
    if constexpr (TYPE == QUEEN) score += traced(trace, c, QueenMobility[mobility]);

    if constexpr (TYPE == QUEEN) {
      // The queen is paid for each centre square she attacks, occupied or not; the other pieces
      // are paid only for centre squares on which a stronger enemy piece stands.
      score += traced(trace, c, AttackCenter, popcount(a & CenterMask[c]));
    } else {
      const Bitboard hit = a & stronger;
      if (hit)
        score += traced(trace, c, AttackStronger, popcount(hit)) +
                 traced(trace, c, AttackCenter, popcount(hit & CenterMask[c]));
    }

    // The square tables are laid out from White's side. A black knight on e5 (28) reads entry 28 ^
    // 56 = 36, the same one as a white knight on e4.
    const Square view = ownView(s, c);
    if constexpr (TYPE == KNIGHT) {
      if (entry.outposts[c] & squareBit(s)) {
        score += traced(trace, c, KnightStrong[view]);
        // The ray runs from the outpost back towards the colour's own side. A second knight
        // anywhere on it earns the extra bonus, even with pieces in between, provided no own pawn
        // stands on the file.
        const Bitboard behind = Ray[s][c == WHITE ? SOUTH : NORTH];
        if (!fileHasOwnPawn(entry, s, c) && (behind & pos.pieceBB[KNIGHT | c]))
          score += traced(trace, c, KnightForpost[view]);
      }
    }
    if constexpr (TYPE == BISHOP) {
      if (entry.outposts[c] & squareBit(s)) score += traced(trace, c, BishopStrong[view]);
    }
    if constexpr (TYPE == ROOK) {
      // Each rook is tested by itself, so two rooks that see each other earn the bonus twice.
      if (a & pos.pieceBB[ROOK | c]) score += traced(trace, c, ConnectedRooks);
      if (mobility <= 3) score += traced(trace, c, RookTrapped);
      // Only own pawns matter here: a file holding nothing but enemy pawns counts as open too.
      if (!fileHasOwnPawn(entry, s, c)) score += traced(trace, c, RookOpen);
      if (onSeventhWithTarget(c, s, pos)) score += traced(trace, c, Rook7th);
    }
    if constexpr (TYPE == QUEEN) {
      if (onSeventhWithTarget(c, s, pos)) score += traced(trace, c, Queen7th);
    }
  }
  return score;
}

// Pieces of the pawns' targets: the enemy's knights, bishops, rooks, queens.
Bitboard enemyPieces(const Position& pos, Color c) {
  const Color enemy = c ^ 1;
  return pos.pieceBB[KNIGHT | enemy] | pos.pieceBB[BISHOP | enemy] | pos.pieceBB[ROOK | enemy] |
         pos.pieceBB[QUEEN | enemy];
}

template <class Trace>
ScorePair pawnAttackTerms(Color c, const Position& pos, const EvalScratch& scratch, Trace& trace) {
  // The pawn attacks are one merged set, so a piece attacked by two pawns counts once, unlike in
  // evalPieces, where each attacker is paid. evalPawns has to run before this.
  const Bitboard hit = scratch.attacks[PAWN | c] & enemyPieces(pos, c);
  return traced(trace, c, AttackStronger, popcount(hit)) +
         traced(trace, c, AttackCenter, popcount(hit & CenterMask[c]));
}

template <class Trace>
int evaluateWith(EvalScratch& scratch, const Position& pos, PawnTable& pawnTable, Trace& trace) {
  // By MaterialUnits the starting pieces give 4 * 3 + 4 * 3 + 4 * 5 + 2 * 10 = 64, the full
  // middle-game weight in blend; bare kings and pawns give 0, the pure endgame.
  const int phase = pos.matUnits[WHITE] + pos.matUnits[BLACK];

  // Lazy exit: with one side far ahead in material, placement cannot change
  // the verdict, so the incremental material and piece-square score stands.
  const int knights = pos.count[KNIGHT | WHITE] + pos.count[KNIGHT | BLACK];
  const int bishops = pos.count[BISHOP | WHITE] + pos.count[BISHOP | BLACK];
  const int rooks = pos.count[ROOK | WHITE] + pos.count[ROOK | BLACK];
  const int queens = pos.count[QUEEN | WHITE] + pos.count[QUEEN | BLACK];
  // The average of the two halves, whichever side leads: sums of 900 and 700 give 800, well past a
  // margin of 402.
  const int lopsided = std::abs(pos.psqMid + pos.psqEnd) / 2;
  const int material = PieceValue[KNIGHT] * knights + PieceValue[BISHOP] * bishops + PieceValue[ROOK] * rooks +
                       PieceValue[QUEEN] * queens;
  const int margin = material / LAZY_MATERIAL_DIVISOR + LAZY_MARGIN;
  const bool lazy = lopsided > margin;
  trace.start(pos, phase, lazy);
  // This exit leaves scratch as the previous evaluation left it, so its contents describe this
  // position only after a full evaluation. The trace is started and finished on both paths.
  if (lazy) {
    trace.finish();
    return blend(pos.psqMid, pos.psqEnd, phase, pos.stm);
  }

  // The terms add to the counters and merge into the attack sets, so everything has to start from
  // zero.
  scratch = EvalScratch{};
  const Bitboard occupancy = pos.colourBB[WHITE] | pos.colourBB[BLACK];
  const Bitboard kingZones[2] = {KingAttacks[pos.kingSq[WHITE]], KingAttacks[pos.kingSq[BLACK]]};
  const PawnEntry& entry = probePawnTable(pawnTable, pos);

  ScorePair score{pos.psqMid, pos.psqEnd};

  // Both colours' pawns go first because the mobility of every piece depends on the enemy's pawn
  // attacks.
  score += evalPawns(WHITE, pos, scratch, entry, occupancy, trace);
  score -= evalPawns(BLACK, pos, scratch, entry, occupancy, trace);

  score += pawnAttackTerms(WHITE, pos, scratch, trace);
  score -= pawnAttackTerms(BLACK, pos, scratch, trace);

  score += evalKnights(WHITE, pos, scratch, entry, occupancy, kingZones, trace);
  score -= evalKnights(BLACK, pos, scratch, entry, occupancy, kingZones, trace);
  score += evalBishops(WHITE, pos, scratch, entry, occupancy, kingZones, trace);
  score -= evalBishops(BLACK, pos, scratch, entry, occupancy, kingZones, trace);
  score += evalRooks(WHITE, pos, scratch, entry, occupancy, kingZones, trace);
  score -= evalRooks(BLACK, pos, scratch, entry, occupancy, kingZones, trace);
  score += evalQueens(WHITE, pos, scratch, entry, occupancy, kingZones, trace);
  score -= evalQueens(BLACK, pos, scratch, entry, occupancy, kingZones, trace);

  // White's king is scored before Black's king attacks are registered.
  score += evalKing(WHITE, pos, scratch, entry, occupancy, trace);
  score -= evalKing(BLACK, pos, scratch, entry, occupancy, trace);

  score += evalPiecePairs(WHITE, pos, trace);
  score -= evalPiecePairs(BLACK, pos, trace);

  // The table is read at 0 to 3 attackers; a fourth or fifth still reads entry 3. This has to
  // follow the piece terms, which do the counting.
  score += traced(trace, WHITE, AttackKingZone[scratch.kingAttackers[WHITE] < 3 ? scratch.kingAttackers[WHITE] : 3]);
  score -= traced(trace, BLACK, AttackKingZone[scratch.kingAttackers[BLACK] < 3 ? scratch.kingAttackers[BLACK] : 3]);

  score += evalThreats(WHITE, pos, scratch, trace);
  score -= evalThreats(BLACK, pos, scratch, trace);

  trace.finish();
  return blend(score.mid, score.end, phase, pos.stm);
}

}  // namespace

// The four named terms wrap evalPieces, which is local to this file. Their bodies are here as
// well, so other files can link only to the forms instantiated at the end; a new trace type needs
// its own lines there.
template <class Trace>
ScorePair evalKnights(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                      const Bitboard kingZones[2], Trace& trace) {
  return evalPieces<KNIGHT>(c, pos, scratch, entry, occupancy, kingZones, trace);
}

template <class Trace>
ScorePair evalBishops(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                      const Bitboard kingZones[2], Trace& trace) {
  return evalPieces<BISHOP>(c, pos, scratch, entry, occupancy, kingZones, trace);
}

template <class Trace>
ScorePair evalRooks(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                    const Bitboard kingZones[2], Trace& trace) {
  return evalPieces<ROOK>(c, pos, scratch, entry, occupancy, kingZones, trace);
}

template <class Trace>
ScorePair evalQueens(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                     const Bitboard kingZones[2], Trace& trace) {
  return evalPieces<QUEEN>(c, pos, scratch, entry, occupancy, kingZones, trace);
}

// Each bonus is given at most once: three knights earn the same KnightsPair as two. The counts
// come from the position alone, so this term does not depend on scratch.
template <class Trace>
ScorePair evalPiecePairs(Color c, const Position& pos, Trace& trace) {
  const int knights = pos.count[KNIGHT | c];
  const int bishops = pos.count[BISHOP | c];
  const int rooks = pos.count[ROOK | c];
  const int queens = pos.count[QUEEN | c];
  ScorePair score{0, 0};
  if (knights >= 2) score += traced(trace, c, KnightsPair);
  if (bishops >= 2) score += traced(trace, c, BishopsPair);
  if (rooks >= 2) score += traced(trace, c, RooksPair);
  if (knights >= 1 && queens >= 1) score += traced(trace, c, KnightAndQueen);
  if (bishops >= 1 && rooks >= 1) score += traced(trace, c, BishopAndRook);
  return score;
}

// Takes White's view and returns the side to move's. With mid 100, end 40 and phase 32 the mix is
// (3200 + 1280) / 64 = 70, giving 90 with White to move and -(70 - 20) = -50 with Black. Division
// truncates towards zero, so a position and its colour-swapped mirror score alike.
int blend(int32_t mid, int32_t end, int phase, uint8_t stm) {
  int v = (mid * phase + end * (64 - phase)) / 64;
  return stm == WHITE ? v + TEMPO : -(v - TEMPO);
}

int evaluate(EvalScratch& scratch, const Position& pos, PawnTable& pawnTable) {
  return evaluateWith(scratch, pos, pawnTable, noTrace);
}

int evaluate(EvalScratch& scratch, const Position& pos, PawnTable& pawnTable, EvalTrace& trace) {
  return evaluateWith(scratch, pos, pawnTable, trace);
}

// Weights are read through pointers, so the result follows their present values without the
// position being evaluated again. Entry counts are summed without looking at colour and so must
// already carry Black's minus sign. King danger is kept as a base and weighted inputs, because its
// penalty is worked out from the whole sum.
int tracedEvaluation(const EvalTrace& trace) {
  ScorePair score{0, 0};
  for (const TracedEntry& e : trace.entries) score += e.count * *e.entry;
  for (Color c : {WHITE, BLACK}) {
    int danger = trace.dangerBase[c];
    for (int i = 0; i < trace.dangerInputCount[c]; ++i)
      danger += trace.dangerInputs[c][i].count * *trace.dangerInputs[c][i].weight;
    const ScorePair penalty = kingDangerPenalty(danger);
    // The penalty belongs to the king's owner: White's danger lowers the score in White's view,
    // Black's raises it.
    score += c == WHITE ? ScorePair{0, 0} - penalty : penalty;
  }
  return blend(score.mid, score.end, trace.phase, trace.stm);
}

// The two forms of every term: untraced for play, traced for the weight fit.
template ScorePair evalKnights(Color, const Position&, EvalScratch&, const PawnEntry&, Bitboard, const Bitboard[2],
                               NoTrace&);
template ScorePair evalKnights(Color, const Position&, EvalScratch&, const PawnEntry&, Bitboard, const Bitboard[2],
                               EvalTrace&);
template ScorePair evalBishops(Color, const Position&, EvalScratch&, const PawnEntry&, Bitboard, const Bitboard[2],
                               NoTrace&);
template ScorePair evalBishops(Color, const Position&, EvalScratch&, const PawnEntry&, Bitboard, const Bitboard[2],
                               EvalTrace&);
template ScorePair evalRooks(Color, const Position&, EvalScratch&, const PawnEntry&, Bitboard, const Bitboard[2],
                             NoTrace&);
template ScorePair evalRooks(Color, const Position&, EvalScratch&, const PawnEntry&, Bitboard, const Bitboard[2],
                             EvalTrace&);
template ScorePair evalQueens(Color, const Position&, EvalScratch&, const PawnEntry&, Bitboard, const Bitboard[2],
                              NoTrace&);
template ScorePair evalQueens(Color, const Position&, EvalScratch&, const PawnEntry&, Bitboard, const Bitboard[2],
                              EvalTrace&);
template ScorePair evalPiecePairs(Color, const Position&, NoTrace&);
template ScorePair evalPiecePairs(Color, const Position&, EvalTrace&);
