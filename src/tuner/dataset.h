#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

// One labelled position: the game result from White's view and its FEN
// (at most 127 characters, zero-terminated), a fixed-size record so shares
// copy as plain blocks.
struct TuningPosition {
  double result;
  char fen[128];
};

// Reads labelled lines from in into positions, in order and without repeated
// FEN texts, until the end of in or until maxLines lines have been read.
// Each line is a result character ('1', '=' or '0'), a separator and the FEN
// text. A line with a bad result character ("invalid string: ") or an
// over-long FEN ("invalid length: ") is reported and ends the read with false.
bool loadTuningPositions(std::istream& in, std::vector<TuningPosition>& positions, size_t maxLines = SIZE_MAX);

// Reads "positions.fen" from the current directory; a missing file gives no
// positions.
bool loadTuningPositions(std::vector<TuningPosition>& positions);
