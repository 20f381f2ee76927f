#pragma once

#include <string>
#include <vector>

#include "board/types.h"

struct Searcher;

// "position startpos|fen ... [moves ...]" on every Searcher's Position. A bad
// FEN ends the command with the Positions as they were, and refused, until
// the next position command sets one; a move text that fits no legal move
// ends the move list there.
void positionCommand(Searcher& main, const std::vector<std::string>& tokens);
// True, after one info string that says so, when the last position command
// was refused: the engine then has no position of the GUI's game to search,
// count or evaluate (the doing named by what).
bool refusedPosition(const Searcher& main, const std::string& what);
// makeMove of the move on every helper's Position, then on the main one;
// returns the main Position's result.
bool applyMoveToAllPositions(Searcher& main, Move m);
