#pragma once

#include <string>
#include <vector>

struct Searcher;

// The commands that start searches and wait for them; stop, ponderhit and
// quit go straight to the search control.
void goCommand(Searcher& main, const std::vector<std::string>& tokens);
void isreadyCommand(Searcher& main);
void newGameCommand(Searcher& main);
