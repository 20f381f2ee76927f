#pragma once

#include <cstdint>
#include <string>

#include "board/types.h"
#include "search/wdl.h"

struct Position;
struct Searcher;

// What one "info" line with a result reports.
struct InfoLine {
  int depth = 0;
  int selDepth = 0;
  int score = 0;
  const char* bound = "";  // " lowerbound", " upperbound" or nothing
  uint32_t elapsed = 0;    // ms since the search began
  uint64_t nodes = 0;      // over every thread of the search
  uint64_t tbHits = 0;
  int hashfull = 0;
  const Move* pv = nullptr;
  int pvLength = 0;
  Move best = MOVE_NONE;  // stands for the variation when it is empty
  int multiPv = 0;        // the line's number when the GUI asked for several, else 0
  bool showWdl = false;   // UCI_ShowWDL: the chances follow the score
  WinDrawLoss wdl{};
  // The root: castling is written as its game writes it (moveText); without
  // one, moves are plain coordinates.
  const Position* root = nullptr;
};

// The text of one result line; nps is computed from nodes and elapsed.
std::string formatInfo(const InfoLine& info);

// The lines the main search prints as it goes, none when it is silent. A
// result of an iteration, or the last line on a stop (bound: "" or the
// bound it holds), with the totals of every thread; multiPv numbers the
// line (0: no number).
void reportResult(Searcher& main, int depth, int score, const char* bound, const Move* pv, int pvLength, Move best,
                  int multiPv);
// An aspiration search that failed (bound): shown like a result, but only
// in searches long enough to watch.
void reportFailedAspiration(Searcher& main, int depth, int score, const char* bound, const Move* pv, int pvLength,
                            Move best, int multiPv);
// With several lines: every line so far, the finished ones of the iteration
// being searched first, then those of the last finished iteration (at
// shownDepth) that head none of them.
void reportLines(Searcher& main, int finished, int lineCount, int shownDepth);
// The same once a line of the iteration has finished, past the first second
// of the search, so a GUI sees each line as soon as it is known.
void reportLinesSoFar(Searcher& main, int finished, int lineCount, int shownDepth);
// Once a second during a long iteration: depth, nodes, speed and table use,
// so a GUI's numbers move; called where the clock is read.
void reportProgress(Searcher& main, uint32_t elapsed);
// The root move the main search starts on, after the first second.
void reportCurrentMove(Searcher& main, Move m, int number);
