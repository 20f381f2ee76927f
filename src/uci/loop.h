#pragma once

#include <iosfwd>

struct Searcher;

// Runs the commands read from input, matched by prefix, until "quit" or the
// end of input; a line no command word begins is ignored with an info
// string. Returns the exit status with no search running and no answer
// printed for a search that was still running.
int runCommands(Searcher& main, std::istream& input);

// Prints the banner, allocates the start-up table and runs the commands of
// standard input, then ends the process. Returns only when the table cannot
// be allocated (result 1).
int uciLoop(Searcher& main);
