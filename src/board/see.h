#pragma once

#include "board/position.h"
#include "board/types.h"

// Piece values shared by exchange evaluation and capture ordering.
constexpr int PieceValue[PIECE_CODES] = {0, 0, 100, 100, 310, 310, 330, 330, 500, 500, 1000, 1000, 20000, 20000};

int see(const Position& pos, Square s, Color side, int standPat, int valueOnSquare, Bitboard occupancy);
// Exchange balance of a move for its mover: > 0 wins material.
int seeMove(const Position& pos, Move m);
// seeMove(pos, m) >= threshold. The balance lies between the gain of the move
// less the value of the piece left on the square (the opponent takes it and
// stops) and the gain itself (the opponent stops at once), so a threshold
// outside that range is settled without playing the exchange out.
bool seeAtLeast(const Position& pos, Move m, int threshold);
