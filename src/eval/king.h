#pragma once

#include "board/position.h"
#include "eval/pawns.h"
#include "eval/scratch.h"
#include "eval/trace.h"

// Shelter, storm, safe checks and king danger for colour c's king; registers
// the king's attacks in the scratch.
template <class Trace = NoTrace>
ScorePair evalKing(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy,
                   Trace& trace = noTrace);

// Squares from which each kind of enemy piece could give colour c's king a
// safe check. Reads the scratch with c's king already registered.
struct SafeChecks {
  Bitboard rook;
  Bitboard queen;
  Bitboard bishop;
  Bitboard knight;
};

SafeChecks findSafeChecks(Color c, const Position& pos, const EvalScratch& scratch, Bitboard occupancy);

// What a king danger d costs its side: nothing up to 100, above that d * d /
// 720 in the middlegame and d / 20 in the endgame.
ScorePair kingDangerPenalty(int danger);
