#pragma once

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"

// Shelter, storm, safe checks and king danger for colour c's king; registers
// the king's attacks in the scratch.
ScorePair evalKing(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy);

// What a king danger d costs its side: nothing up to 100, above that d * d /
// 720 in the middlegame and d / 20 in the endgame.
ScorePair kingDangerPenalty(int danger);
