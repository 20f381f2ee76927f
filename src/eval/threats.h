#pragma once

#include "board/position.h"
#include "eval/scratch.h"
#include "eval/tables.h"
#include "eval/trace.h"

// Hanging pieces, weak pawns, restricted squares, safe pawn threats and the
// attack counters gathered by the piece terms.
template <class Trace = NoTrace>
ScorePair evalThreats(Color c, const Position& pos, const EvalScratch& scratch, Trace& trace = noTrace);
