#include "uci/search_commands.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "board/platform.h"
#include "board/position.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/searcher.h"
#include "search/tt.h"

namespace {

bool searchPending(const Searcher& main) { return main.goSignal.load(std::memory_order_relaxed) != 0; }

void resetSearchTables(Searcher& s) {
  std::memset(s.moveStack, 0, sizeof s.moveStack);
  std::memset(s.movedPiece, 0, sizeof s.movedPiece);
  std::memset(s.counterMoveHistory, 0, sizeof s.counterMoveHistory);
  std::memset(s.followUpHistory, 0, sizeof s.followUpHistory);
  std::memset(s.evalStack, 0, sizeof s.evalStack);
  std::memset(s.pvLength, 0, sizeof s.pvLength);
}

}  // namespace

void goCommand(Searcher& main, const std::vector<std::string>& tokens) {
  // A search that answers only on a command would keep this handler waiting
  // for ever, since the loop reads no command meanwhile.
  if (searchPending(main) && (main.handedInfinite || main.handedPonder)) {
    printLine("Fatal error: search already running");
    return;
  }

  std::unique_lock<std::mutex> lock(main.mutex);
  // A timed search still running or not yet started keeps the Searcher until
  // it has answered; only then may its position and limits be touched.
  main.idle.wait(lock, [&] { return !searchPending(main); });

  if (!parseGoLimits(goLimits, tokens, main.position.stm == WHITE)) {
    printLine("Fatal error: invalid parameters for go command");
    return;
  }
  ++TT.generation;
  // "ponder" may stand anywhere among the words of the go command.
  bool ponder = std::find(tokens.begin() + 1, tokens.end(), "ponder") != tokens.end();

  // Stop bits and a ponderhit left from the last search are cleared here,
  // under the lock; anything sent after this go stays for the search to see.
  main.isMain = true;
  main.limits = goLimits;
  main.ponderFlag.store(ponder, std::memory_order_relaxed);
  main.ponderhitFlag.store(false, std::memory_order_relaxed);
  main.flags.store(0, std::memory_order_relaxed);
  main.handedInfinite = goLimits.infinite;
  main.handedPonder = ponder;
  main.goSignal.store(1, std::memory_order_relaxed);
  lock.unlock();
  main.wakeup.notify_all();

  if (!main.searchThread) main.searchThread = std::make_unique<std::thread>(workerLoop, std::ref(main));
}

void stopCommand(Searcher& main) {
  main.handedInfinite = false;
  main.handedPonder = false;
  main.ponderhitFlag.store(false, std::memory_order_relaxed);
  main.flags.fetch_or(FLAG_STOP, std::memory_order_relaxed);
  notifyAnswerWait(main);
}

void ponderhitCommand(Searcher& main) {
  // Only a ponder search that has had neither ponderhit nor stop yet turns
  // into a timed search; otherwise nothing happens.
  if (!searchPending(main) || !main.handedPonder) return;
  main.handedPonder = false;
  main.ponderhitFlag.store(true, std::memory_order_relaxed);
  main.startTime.store(nowMs(), std::memory_order_relaxed);
  // The search now runs on the clock of its go command; it swaps its limits
  // itself when it sees FLAG_PONDERHIT. Stop bits already set stay set.
  uint8_t old = main.flags.load(std::memory_order_relaxed);
  while (!main.flags.compare_exchange_weak(old, uint8_t(FLAG_TIMED | FLAG_PONDERHIT | (old & FLAG_ENDING)),
                                           std::memory_order_relaxed)) {
  }
  notifyAnswerWait(main);
}

void stopSearch(Searcher& main) {
  main.handedInfinite = false;
  main.handedPonder = false;
  haltHelpers(main);
  main.flags.fetch_or(FLAG_STOP, std::memory_order_relaxed);
  notifyAnswerWait(main);
}

void quitSearch(Searcher& main) {
  main.flags.fetch_or(FLAG_SILENT, std::memory_order_relaxed);
  stopSearch(main);
  waitForIdleSearch(main);
}

std::unique_lock<std::mutex> waitForIdleSearch(Searcher& main) {
  if (searchPending(main) && (main.handedInfinite || main.handedPonder)) stopSearch(main);
  std::unique_lock<std::mutex> lock(main.mutex);
  main.idle.wait(lock, [&] { return !searchPending(main); });
  return lock;
}

void isreadyCommand(Searcher& main) {
  stopSearch(main);
  waitForIdleSearch(main);
  printLine("readyok");
}

void newGameCommand(Searcher& main) {
  auto idle = waitForIdleSearch(main);
  for (uint32_t i = 0; i < main.helperCount; ++i) setStartPosition(main.helpers[i].position);
  setStartPosition(main.position);
  clear(int(main.helperCount) + 1);
  TT.generation = 0;
  clearHistory(main);
  clearKillers(main);
  resetSearchTables(main);
  for (uint32_t i = 0; i < main.helperCount; ++i) resetSearchTables(main.helpers[i]);
}
