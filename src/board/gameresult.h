#pragma once

#include <string>

#include "board/position.h"
#include "board/types.h"

// True when the game is over at this position by the engine's rules; fills
// result ("1-0", "0-1", "1/2-1/2") and comment ("{White mates}", ...) then.
// legalCount is 0, 1 or 2 (two or more); legalMove is the last legal move
// seen while counting (untouched when there is none).
bool gameResult(Position& pos, std::string& result, std::string& comment, int& legalCount, Move& legalMove);
