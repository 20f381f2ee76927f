#pragma once

struct Searcher;

// When a search ends: the test at every node and the tests after each
// finished iteration of the main Searcher, under the limits in force.

// True when the search must end now; called at every node.
bool checkStop(Searcher& s);

// After each finished iteration of the main Searcher.
void applyScoreDrop(Searcher& s, int score);
bool iterationShouldStop(Searcher& s);
