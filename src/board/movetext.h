#pragma once

#include <string>

#include "board/position.h"
#include "board/types.h"

std::string squareText(Square s);
// Coordinates of the move word as it stands (castling of the standard array
// as the king's two-file step).
std::string moveToUci(Move m);
// The move as the protocol writes it in pos's game: castling is the king
// taking its own rook (e1h1) in Chess960 and the king's move to the g- or
// c-file (e1g1) otherwise, except where that move would be a one-file king
// step or no move (king on b1 castling to c1, or already on g1): there it
// is the king taking its rook in either game.
std::string moveText(Move m, const Position& pos);
// SAN without check marks; list is the position's generateAll list.
std::string moveToSan(Move m, Position& pos, const MoveList& list);
// The legal move that coordinate text (promotion letter in either case) or
// SAN denotes, or MOVE_NONE. Castling is read in either form of moveText
// whatever the game, where the text means no other legal move; the king's
// move of one file or none is never read as castling.
Move parseMove(const std::string& text, Position& pos);
