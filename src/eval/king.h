#pragma once

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"

// Shelter, storm, safe checks and king danger for colour c's king; registers
// the king's attacks in the scratch.
ScorePair evalKing(Color c, const Position& pos, EvalScratch& scratch, const PawnEntry& entry, Bitboard occupancy);
