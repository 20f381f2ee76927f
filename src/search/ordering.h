#pragma once

#include "board/types.h"

struct Searcher;

constexpr int32_t TT_MOVE_SCORE = 7000000;
constexpr int32_t KILLER_SCORE = 5000000;
constexpr int32_t CAPTURE_SCORE = 6000000;

// Scores every entry for pickMove and returns how many of them capture or
// promote.
int scoreMoves(Searcher& s, MoveList& list, Move ttMove, int ply);
Move pickMove(MoveList& list, int i);
void updateQuietHistories(Searcher& s, Move cutoff, int depth, int ply, const Move* quiets, int quietCount);
void clearHistory(Searcher& main);
void clearKillers(Searcher& main);
