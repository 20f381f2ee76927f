#include "uci/search_commands.h"

#include <algorithm>

#include "board/movetext.h"
#include "board/platform.h"
#include "board/position.h"
#include "search/control.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/searcher.h"
#include "search/strength.h"
#include "search/tt.h"
#include "uci/position_command.h"

namespace {

// Spreads the bits of a search's number and clock over the whole noise seed
// (an odd multiplier: 2^64 divided by the golden ratio).
constexpr uint64_t NOISE_SEED_MIX = 0x9e3779b97f4a7c15ULL;

// The words of the go command that end a "searchmoves" list.
constexpr const char* GoWords[] = {"searchmoves", "ponder", "wtime", "btime", "winc",     "binc",
                                   "movestogo",   "depth",  "nodes", "mate",  "movetime", "infinite"};

// The legal moves after "searchmoves", up to the next go word; a move text
// that is no legal move is left out.
void readSearchMoves(SearchLimits& limits, const std::vector<std::string>& tokens, Position& pos) {
  auto at = std::find(tokens.begin(), tokens.end(), "searchmoves");
  if (at == tokens.end()) return;
  for (++at; at != tokens.end(); ++at) {
    if (std::find(std::begin(GoWords), std::end(GoWords), *at) != std::end(GoWords)) break;
    const Move m = parseMove(*at, pos);
    if (m != MOVE_NONE && limits.searchMoveCount < MAX_MOVES) limits.searchMoves[limits.searchMoveCount++] = m;
  }
}

}  // namespace

void goCommand(Searcher& main, const std::vector<std::string>& tokens) {
  // A search that answers only on a command would keep this handler waiting
  // for ever, since the loop reads no command meanwhile.
  if (endsOnlyOnCommand(main)) {
    printLine("Fatal error: search already running");
    return;
  }
  // A timed search still running keeps the Searcher until it has answered;
  // only then may its position and limits be read. A job (the tuning) is
  // ended first, as by every command that needs the search thread.
  auto idle = jobRunning(main) ? waitUntilIdle(main) : waitForSearchEnd(main);
  if (!parseGoLimits(goLimits, tokens, main.position.stm == WHITE, main.moveOverhead)) {
    printLine("Fatal error: invalid parameters for go command");
    return;
  }
  if (refusedPosition(main, "search")) {
    printLine("bestmove 0000");
    return;
  }
  readSearchMoves(goLimits, tokens, main.position);
  // The strength limit weakens the searches that play a move; analysis
  // (infinite, or a mate search) stays at full strength.
  // Below the smallest budget, each search misjudges its own positions: the
  // seed mixes the search's number with the clock, so games differ too.
  if (main.limitStrength && !goLimits.infinite && goLimits.mateIn == 0) {
    goLimits.strengthNodes = strengthNodeBudget(main.limitElo);
    goLimits.evalNoise = strengthEvalNoise(main.limitElo);
    goLimits.noiseSeed = ((uint64_t(nowMs()) << 32) | ++main.searchCount) * NOISE_SEED_MIX;
  }
  ++TT.generation;
  // "ponder" may stand anywhere among the words of the go command.
  bool ponder = std::find(tokens.begin() + 1, tokens.end(), "ponder") != tokens.end();
  startSearch(main, std::move(idle), goLimits, ponder);
}

void stopCommand(Searcher& main) {
  stopSearch(main);
  waitForSearchEnd(main);
}

void isreadyCommand(Searcher& main) {
  // A GUI asks during analysis too: a running search goes on. A job such as
  // perft goes on as well, and readyok follows its output.
  printAfterJob(main, "readyok");
}

void newGameCommand(Searcher& main) {
  auto idle = waitUntilIdle(main);
  for (uint32_t i = 0; i < main.helperCount; ++i) setStartPosition(main.helpers[i].position, main.chess960);
  setStartPosition(main.position, main.chess960);
  clear(int(main.helperCount) + 1);
  TT.generation = 0;
  clearHistory(main);
  clearKillers(main);
  // The rest of what a new game starts without, in every Searcher.
  clearTables(main, CONTINUATION_TABLES | PLY_STACKS);
  for (uint32_t i = 0; i < main.helperCount; ++i) clearTables(main.helpers[i], CONTINUATION_TABLES | PLY_STACKS);
}
