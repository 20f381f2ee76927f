#pragma once

#include <string>
#include <vector>

#include "board/types.h"

struct Searcher;

void positionCommand(Searcher& main, const std::vector<std::string>& tokens);
// makeMove of the move on every helper's Position, then on the main one.
bool applyMoveToAllPositions(Searcher& main, Move m);
void goCommand(Searcher& main, const std::vector<std::string>& tokens);
void stopCommand(Searcher& main);
void ponderhitCommand(Searcher& main);
void isreadyCommand(Searcher& main);
void newGameCommand(Searcher& main);
