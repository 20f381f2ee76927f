#pragma once

struct Searcher;

// When a search ends: the test at every node and the test after each
// finished iteration, under the limits in force.

// True when the search must end now; called at every node.
bool checkStop(Searcher& s);

// After each finished iteration, whose first line scored score: true when
// the search ends here (a limit reached is a halt). It ends the first
// iteration's hold, and a falling score buys the search more time.
bool iterationShouldStop(Searcher& s, int score);
