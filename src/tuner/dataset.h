#pragma once

#include <vector>

// One labelled position: the game result from White's view and its FEN
// (at most 127 characters, zero-terminated), a fixed-size record so shares
// copy as plain blocks.
struct TuningPosition {
  double result;
  char fen[128];
};

// Reads "positions.fen" from the current directory, dropping repeated FEN
// texts; false (after the designed message) on a malformed line.
bool loadTuningPositions(std::vector<TuningPosition>& positions);
