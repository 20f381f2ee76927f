#pragma once

#include "board/position.h"
#include "board/types.h"

// Pseudo-legal generators for the side to move; makeMove is the legality
// filter. Lists are in a fixed order (piece kind, then squares from h1 to a8).
void generateAll(const Position& pos, MoveList& list);
void generateCaptures(const Position& pos, MoveList& list);
void generateEvasions(const Position& pos, MoveList& list);
Bitboard evasionTargets(const Position& pos);

// side 0 = king side, 1 = queen side.
bool canCastle(const Position& pos, Color c, int side);
