#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Searcher;

struct SearchLimits {
  uint32_t softTime = 1000;
  uint32_t hardTime = 1000;
  bool infinite = false;
  uint32_t moveTime = 0;
  uint32_t increment = 0;
  uint32_t movesToGo = 0;
  int32_t depthLimit = 0;
  uint32_t nodeLimit = 0;
  uint32_t timeLeft = 0;
  uint32_t opponentTime = 0;
  int32_t lastScore = 0;
};

// The limits of the last "go" or benchmark position, written by the command
// thread only.
extern SearchLimits goLimits;

// Fills the record from the tokens of a go command (tokens[0] = "go") and
// computes the time budgets; false when a value-taking word has no value.
bool parseGoLimits(SearchLimits& limits, const std::vector<std::string>& tokens, bool whiteToMove);

// True when the search must end now; called at every node.
bool checkStop(Searcher& s);

// After each finished iteration of the main Searcher.
void applyScoreDrop(Searcher& s, int score);
bool iterationShouldStop(Searcher& s);
