#pragma once

#include <string>

#include "board/position.h"
#include "board/types.h"

std::string squareText(Square s);
std::string moveToUci(Move m);
// SAN without check marks; list is the position's generateAll list.
std::string moveToSan(Move m, Position& pos, const MoveList& list);
// The legal move that coordinate text (promotion letter in either case) or
// SAN denotes, or MOVE_NONE.
Move parseMove(const std::string& text, Position& pos);
