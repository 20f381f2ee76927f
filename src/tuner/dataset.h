#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

// The game of a position whose line names none.
constexpr uint32_t NO_GAME = UINT32_MAX;
// The search score of a position whose line carries none.
constexpr int32_t NO_SCORE = INT32_MIN;
// A search score read from a line is a whole number of centipawns of at most
// this size; other text after the game id is no score.
constexpr int32_t SCORE_LIMIT = 100000;

// One labelled position: the game result from White's view, its FEN (at
// most 127 characters, zero-terminated), the id of the game it comes from
// and the search score its line carries, from White's view, a fixed-size
// record so shares copy as plain blocks.
struct TuningPosition {
  double result;
  char fen[128];
  uint32_t game = NO_GAME;
  int32_t score = NO_SCORE;
};

// Reads labelled lines from in into positions, in order and without repeated
// FEN texts, until the end of in or until maxLines lines have been read.
// Each line is a result character ('1', '=' or '0'), a separator and the FEN
// text, optionally followed by " # ", the game's id (below NO_GAME) and
// anything after a space: self-play files carry the search score there, which
// is read when it is a whole number within SCORE_LIMIT. A
// line with a bad result character or a bad game id ("invalid string: ") or
// an over-long FEN ("invalid length: ") is reported and ends the read with
// false. Repeated FEN texts are compared without the game part. Blank lines
// (nothing but spaces, tabs and carriage returns) are skipped; they still
// count towards maxLines.
bool loadTuningPositions(std::istream& in, std::vector<TuningPosition>& positions, size_t maxLines = SIZE_MAX);

// Reads "positions.fen" from the current directory. A file that does not
// open gives no positions and false, with one info string that says so.
bool loadTuningPositions(std::vector<TuningPosition>& positions);
