#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"
#include "eval/pawns.h"
#include "eval/scratch.h"
#include "eval/tables.h"
#include "eval/trace.h"

extern const Bitboard CenterMask[2];

// Piece terms of colour c, positive when good for c. Each registers its
// pieces' attacks in the scratch, so they run in the order knights, bishops,
// rooks, queens (both colours each) and later terms see earlier attacks.
// kingZones holds the squares around each colour's king. Every term records
// its reads in the trace it is given (NoTrace or EvalTrace).
template <class Trace = NoTrace>
ScorePair evalKnights(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                      const Bitboard kingZones[2], Trace& trace = noTrace);
template <class Trace = NoTrace>
ScorePair evalBishops(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                      const Bitboard kingZones[2], Trace& trace = noTrace);
template <class Trace = NoTrace>
ScorePair evalRooks(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                    const Bitboard kingZones[2], Trace& trace = noTrace);
template <class Trace = NoTrace>
ScorePair evalQueens(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                     const Bitboard kingZones[2], Trace& trace = noTrace);
// Bonuses for pairs of pieces of colour c, from its piece counts.
template <class Trace = NoTrace>
ScorePair evalPiecePairs(Color c, const Position& pos, Trace& trace = noTrace);

// Tapered blend of the two halves by the phase (64 - phase weighs the end
// half), plus the side-to-move bonus, turned to the side to move's view.
int blend(int32_t mid, int32_t end, int phase, uint8_t stm);

// Static evaluation in centipawns for the side to move (includes the 20-point
// side-to-move bonus).
int evaluate(EvalScratch& scratch, const Position& pos, PawnTable& pawnTable);
// The same evaluation, also recording in trace what it adds up.
int evaluate(EvalScratch& scratch, const Position& pos, PawnTable& pawnTable, EvalTrace& trace);

// The evaluation recomputed from a trace with the tables now installed: equal
// to evaluate for the traced position while the tables are unchanged.
int tracedEvaluation(const EvalTrace& trace);
