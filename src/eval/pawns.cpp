#include "eval/pawns.h"

#include "board/attacks.h"
#include "board/bitops.h"

namespace {

// Row of the rearmost pawn of colour c on file f (-1..8); the edge guards
// read as no pawn.
inline int rearmostRow(const PawnEntry& entry, int f, Color c) { return entry.rearmost[f + 1][c]; }

// Squares on the files either side of a set (no wrap).
inline Bitboard besideFiles(Bitboard b) { return shiftDir(b, EAST) | shiftDir(b, WEST); }

}  // namespace

Bitboard pawnAttackSet(Color c, Bitboard pawns) {
  if (c == WHITE) return shiftDir(pawns, NORTH_WEST) | shiftDir(pawns, NORTH_EAST);
  return shiftDir(pawns, SOUTH_WEST) | shiftDir(pawns, SOUTH_EAST);
}

// A key of 0 is what an untouched slot holds; a structure whose key happens to
// be 0 is rebuilt every time rather than read from a slot never filled.
PawnEntry& probePawnTable(PawnTable& table, const Position& pos) {
  PawnEntry& entry = table.entries[pos.pawnKey & (PAWN_TABLE_SIZE - 1)];
  if (entry.key != pos.pawnKey || pos.pawnKey == 0) buildPawnEntry(entry, pos);
  return entry;
}

// Two passes over the pawns: the first records each file's rearmost pawn of
// both colours, the second classifies every pawn from those bytes alone.
void buildPawnEntry(PawnEntry& entry, const Position& pos) {
  entry = PawnEntry{};
  entry.key = pos.pawnKey;
  for (auto& slot : entry.rearmost) {
    slot[WHITE] = 0;
    slot[BLACK] = 7;
  }

  const Bitboard whitePawns = pos.pieceBB[PAWN | WHITE];
  const Bitboard blackPawns = pos.pieceBB[PAWN | BLACK];

  entry.outposts[WHITE] = pawnAttackSet(WHITE, whitePawns);
  for (Bitboard b = whitePawns; b;) {
    Square s = popLsb(b);
    int8_t& row = entry.rearmost[fileOf(s) + 1][WHITE];
    if (rowOf(s) > row) row = int8_t(rowOf(s));
  }
  entry.outposts[BLACK] = pawnAttackSet(BLACK, blackPawns);
  for (Bitboard b = blackPawns; b;) {
    Square s = popLsb(b);
    int8_t& row = entry.rearmost[fileOf(s) + 1][BLACK];
    if (rowOf(s) < row) row = int8_t(rowOf(s));
  }

  for (Bitboard b = whitePawns; b;) {
    Square s = popLsb(b);
    int f = fileOf(s), r = rowOf(s);
    Bitboard bit = squareBit(s);
    if (r < rearmostRow(entry, f, BLACK) && r <= rearmostRow(entry, f - 1, BLACK) &&
        r <= rearmostRow(entry, f + 1, BLACK))
      entry.passed[WHITE] |= bit;
    if (r != rearmostRow(entry, f, WHITE)) entry.doubled[WHITE] |= bit;
    if (rearmostRow(entry, f - 1, WHITE) == 0 && rearmostRow(entry, f + 1, WHITE) == 0)
      entry.isolated[WHITE] |= bit;
    else if (r > rearmostRow(entry, f - 1, WHITE) && r > rearmostRow(entry, f + 1, WHITE))
      entry.backward |= bit;
    entry.outposts[BLACK] &= ~besideFiles(Ray[s][NORTH]);
  }

  for (Bitboard b = blackPawns; b;) {
    Square s = popLsb(b);
    int f = fileOf(s), r = rowOf(s);
    Bitboard bit = squareBit(s);
    if (r > rearmostRow(entry, f, WHITE) && r >= rearmostRow(entry, f - 1, WHITE) &&
        r >= rearmostRow(entry, f + 1, WHITE))
      entry.passed[BLACK] |= bit;
    if (r != rearmostRow(entry, f, BLACK)) entry.doubled[BLACK] |= bit;
    if (rearmostRow(entry, f - 1, BLACK) == 7 && rearmostRow(entry, f + 1, BLACK) == 7)
      entry.isolated[BLACK] |= bit;
    else if (r < rearmostRow(entry, f - 1, BLACK) && r < rearmostRow(entry, f + 1, BLACK))
      entry.backward |= bit;
    entry.outposts[WHITE] &= ~besideFiles(Ray[s][SOUTH]);
  }
}

// Pawn-structure score of colour c read from the cached entry, plus the
// terms that also depend on pieces and kings (blocked stop squares, free
// paths, king distances, pawns on the lone bishop's colour).
template <class Trace>
ScorePair evalPawns(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                    Trace& trace) {
  const Color enemy = c ^ 1;
  const Bitboard pawns = pos.pieceBB[PAWN | c];
  const Bitboard enemyPawns = pos.pieceBB[PAWN | enemy];
  const int forward = c == WHITE ? -8 : 8;
  const int forwardRay = c == WHITE ? NORTH : SOUTH;

  const Bitboard attacks = pawnAttackSet(c, pawns);
  scratch.attacks[PAWN | c] = attacks;
  scratch.attacks[c] = attacks;

  ScorePair score{0, 0};

  for (Bitboard b = entry.passed[c]; b;) {
    Square s = popLsb(b);
    Square view = ownView(s, c);
    Square stop = s + forward;
    score += traced(trace, c, PawnPassed[view]);
    if (occupancy & squareBit(stop))
      score += traced(trace, c, PawnPassedBlocked[view]);
    else if (!(Ray[s][forwardRay] & occupancy))
      score += traced(trace, c, PawnPassedFree[view]);
    if (Neighbours[s] & entry.passed[c]) score += traced(trace, c, PawnConnectedFree[view]);
    score += traced(trace, c, KingPassedDist[kingDistance(pos.kingSq[enemy], stop)]);
    score += traced(trace, c, KingPassedDist[kingDistance(pos.kingSq[c], stop)], -1);
  }

  for (Bitboard b = entry.doubled[c]; b;) score += traced(trace, c, PawnDoubled[ownView(popLsb(b), c)]);
  for (Bitboard b = entry.isolated[c]; b;) score += traced(trace, c, PawnIsolated[ownView(popLsb(b), c)]);
  for (Bitboard b = entry.doubled[c] & entry.isolated[c]; b;)
    score += traced(trace, c, PawnDoubledIsolated[ownView(popLsb(b), c)]);
  for (Bitboard b = entry.backward & pawns; b;) score += traced(trace, c, PawnBackwards[ownView(popLsb(b), c)]);

  // Pawns whose stop square is occupied: the occupancy moved one row back.
  const Bitboard behindPieces = c == WHITE ? occupancy >> 8 : occupancy << 8;
  const Bitboard behindEnemyPawns = c == WHITE ? enemyPawns >> 8 : enemyPawns << 8;
  for (Bitboard b = pawns & behindPieces; b;) score += traced(trace, c, PawnBlocked[ownView(popLsb(b), c)]);
  for (Bitboard b = pawns & behindEnemyPawns; b;) score += traced(trace, c, PawnFence[ownView(popLsb(b), c)]);

  if (pos.count[BISHOP | c] == 1) {
    const Bitboard bishopColour = (pos.pieceBB[BISHOP | c] & LIGHT_SQUARES) ? LIGHT_SQUARES : ~LIGHT_SQUARES;
    score += traced(trace, c, PawnOnBiColor, popcount(pawns & bishopColour));
  }

  return score;
}

template ScorePair evalPawns(Color, const Position&, EvalScratch&, const PawnEntry&, Bitboard, NoTrace&);
template ScorePair evalPawns(Color, const Position&, EvalScratch&, const PawnEntry&, Bitboard, EvalTrace&);
