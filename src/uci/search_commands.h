#pragma once

#include <mutex>
#include <string>
#include <vector>

struct Searcher;

// The commands that start, steer and end searches on the main search thread.
void goCommand(Searcher& main, const std::vector<std::string>& tokens);
void stopCommand(Searcher& main);
void ponderhitCommand(Searcher& main);
void isreadyCommand(Searcher& main);
void newGameCommand(Searcher& main);
// Asks the running search and its helpers to end, as isready does; its
// bestmove is still printed.
void stopSearch(Searcher& main);
// Ends a running search and its helpers without an answer and waits until
// the search thread is idle: the way out of the command loop.
void quitSearch(Searcher& main);
// Waits until the main search thread is idle and returns its mutex locked,
// so a command may change what the search reads (positions, tables,
// helpers). A search that would answer only on a command is stopped first.
std::unique_lock<std::mutex> waitForIdleSearch(Searcher& main);
