#pragma once

#include <vector>

// One labelled position: the game result from White's view and its FEN
// (at most 127 characters, zero-terminated), a fixed-size record so shares
// copy as plain blocks.
struct TuningPosition {
  double result;
  char fen[128];
};

// Reads "positions.fen" from the current directory into positions, in file
// order and without repeated FEN texts. A missing file gives no positions.
// A line with a bad result character ("invalid string: ") or an over-long
// FEN ("invalid length: ") is reported and ends the read with false.
bool loadTuningPositions(std::vector<TuningPosition>& positions);
