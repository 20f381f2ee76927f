#pragma once

#include "board/position.h"

// The chances of the side to move, in per mille, as UCI_ShowWDL shows them
// beside a score: win, draw and loss add up to 1000.
struct WinDrawLoss {
  int win;
  int draw;
  int loss;
};

// The material the model reads: pawn 1, knight and bishop 3, rook 5, queen
// 9, both sides together.
int wdlMaterial(const Position& pos);

// The chances at a score (centipawns from the side to move, or a mate
// score) with this much material on the board. A mate score gives a sure
// win or loss; otherwise a win is the logistic of (score - a) / b, a loss
// that of (-score - a) / b, and a and b are straight lines in the material,
// fitted to Tavrik's own self-play games.
WinDrawLoss winDrawLoss(int score, int material);
