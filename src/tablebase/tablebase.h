#pragma once

#include <string>

#include "board/position.h"
#include "board/types.h"

// The engine's only door to the Syzygy prober. Results use the engine's
// scale: -2 loss, -1 loss saved by the fifty-move rule, 0 draw, 1 win spoiled
// by the fifty-move rule, 2 win; TB_FAILED when the probe gives no answer.
constexpr int TB_FAILED = -3;
// The most pieces of any Syzygy table there is.
constexpr int TB_MAX_PIECES = 7;

// Loads the tables under path; "" and "<empty>" unload. Prints one
// "info string " line when the path holds no tables.
void tbInit(const std::string& path);
// Largest piece count the loaded tables cover; 0 when none are loaded.
int tbLargest();
// Win/draw/loss for the side to move, fifty-move counter taken as 0.
int tbProbeWdl(const Position& pos);
// The tablebase move at the root, from the real fifty-move counter and the
// en-passant right, or MOVE_NONE when the tables give none (also checkmate
// and stalemate). The caller matches it against its own generated moves.
Move tbProbeRoot(const Position& pos);
// One legal root move as the tables judge it: the result the side to move
// keeps by playing it, on the scale above, from the real fifty-move counter.
struct TableRootMove {
  Move move;
  int result;
};
// The legal root moves the tables judge, read as tbProbeRoot reads the
// position, the tables' own move first, into moves (room for MAX_MOVES);
// returns their count, 0 when the tables give no move. The caller matches
// them against its own generated moves.
int tbRootMoves(const Position& pos, TableRootMove* moves);
