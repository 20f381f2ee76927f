#pragma once

#include <cstdint>
#include <string>

#include "board/types.h"
#include "search/limits.h"

struct Searcher;

// What a search answers. nodes is what the benchmark counts: the Searcher's
// own nodes, 0 for a finished game, 1 for a move played without a search.
struct SearchAnswer {
  std::string gameResult;  // the result line of a finished game, else empty
  Move best = MOVE_NONE;   // MOVE_NONE only when there is no legal move
  Move ponder = MOVE_NONE;
  uint64_t nodes = 0;
};

// The per-search state of a Searcher from the limits handed to it; a
// helper's limits become infinite.
void prepareSearch(Searcher& s, const SearchLimits& handed);
// The answer that needs no search: checkmate or stalemate, a single legal
// move under clock limits, or the tables' move. Otherwise false, with the
// legal move of the game-result test as the answer so far. The tables play
// at once only for a search of one line whose answer does not wait for stop
// or ponderhit; otherwise a root they know is searched (Searcher::
// tableMoves), its lines showing their scores.
bool answerAtOnce(Searcher& s, const SearchLimits& handed, SearchAnswer& answer);
// The tables' move as the answer, with their reply to it as the ponder
// move, after one info line at the given depth with their score and the
// two moves.
void answerFromTables(Searcher& s, int depth, SearchAnswer& answer);
// At a root the loaded tables know: fills the Searcher's tableMoves and,
// for a search of one line, keeps the limits' searchmoves to the moves that
// keep the tables' result; returns the tables' move when the go command
// allows it, else MOVE_NONE. Nothing changes when the tables give no move
// or the go command allows none of those that keep the result.
Move probeRootTablebase(Searcher& s);
// Iterative deepening with aspiration windows until a limit, the skill
// level's iteration cap or a stop ends it; the main Searcher prints one info
// line per iteration. Improves the answer with each finished search call.
void think(Searcher& s, SearchAnswer& answer);
// The move the table holds for the position after best, when it is legal
// there: the ponder move of an answer whose variation is too short.
Move ponderFromTable(Searcher& s, Move best);
