#pragma once

#include <string>
#include <vector>

struct Searcher;

// The commands that start, steer and end searches on the main search thread.
void goCommand(Searcher& main, const std::vector<std::string>& tokens);
void stopCommand(Searcher& main);
void ponderhitCommand(Searcher& main);
void isreadyCommand(Searcher& main);
void newGameCommand(Searcher& main);
// Ends a running search as isready does (its bestmove is printed) and waits
// until the search thread is idle.
void stopSearchAndWait(Searcher& main);
