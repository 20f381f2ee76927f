#pragma once

#include <string>
#include <vector>

struct Searcher;

// The commands that start searches, stop them and wait for them; ponderhit
// and quit go straight to the search control.
void goCommand(Searcher& main, const std::vector<std::string>& tokens);
// Ends the running search or job and waits until it has answered, so that
// its bestmove comes before the reply of any later command.
void stopCommand(Searcher& main);
void isreadyCommand(Searcher& main);
void newGameCommand(Searcher& main);
