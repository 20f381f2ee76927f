#include "search/control.h"

#include <new>
#include <string>
#include <utility>

#include "board/movetext.h"
#include "board/platform.h"
#include "search/limits.h"
#include "search/searcher.h"
#include "search/think.h"

namespace {

// Wakes helper i, which first wakes the helpers below it in the start tree
// (2i + 1 and 2i + 2) and then searches. The main search wakes only the
// first: however many helpers there are, waking them costs it no time, and
// a helper is always woken after the one above it, so joining them in
// index order never finds one idle that is yet to be woken.
void wakeHelper(Searcher& main, uint32_t i) {
  if (i >= main.helperCount) return;
  Searcher& helper = main.helpers[i];
  helper.thread.start(helper.thread.waitUntilIdle(), [&main, &helper, i] {
    wakeHelper(main, 2 * i + 1);
    wakeHelper(main, 2 * i + 2);
    SearchAnswer unused;
    prepareSearch(helper, helper.limits);
    think(helper, unused);
  });
}

// Each helper searches the main Searcher's root with the same limits until
// the main search halts it. A strength-limited search runs on the main
// thread alone, so that its node budget is the whole search's and its
// moves do not depend on the Threads option.
void startHelpers(Searcher& main) {
  for (uint32_t i = 0; i < main.helperCount; ++i) {
    Searcher& helper = main.helpers[i];
    auto idle = helper.thread.waitUntilIdle();
    helper.limits = main.limits;
    beginHelperSearch(helper, main);
  }
  if (main.limits.strengthNodes == 0) wakeHelper(main, 0);
}

// Moves are written for the root's game; the ponder move as it is played
// after the best move.
void printAnswer(const SearchAnswer& answer, Position& root) {
  if (!answer.gameResult.empty()) {
    printLine(answer.gameResult);
    printLine("");
  }
  // A GUI waits for a bestmove even when there is no move to play.
  std::string line = "bestmove " + (answer.best != MOVE_NONE ? moveText(answer.best, root) : std::string("0000"));
  if (answer.ponder != MOVE_NONE && makeMove(root, answer.best)) {
    line += " ponder " + moveText(answer.ponder, root);
    unmakeMove(root);
  }
  printLine(line);
}

// One search of the main Searcher, from its limits and flags to the
// answer: at once when the position needs no search, else iterative
// deepening with the helpers searching beside it. A ponder or infinite
// search then sleeps until stop or ponderhit releases the answer, also
// when a limit ended it sooner (the strength limit's budget does).
uint64_t runSearch(Searcher& main) {
  SearchAnswer answer;
  prepareSearch(main, main.limits);
  const bool searched = !answerAtOnce(main, main.limits, answer);
  if (searched) {
    startHelpers(main);
    think(main, answer);
    haltHelpers(main);
  }
  if (answer.ponder == MOVE_NONE && answer.gameResult.empty()) answer.ponder = ponderFromTable(main, answer.best);
  main.thread.waitForRelease([&] { return !answerWaits(main); });
  // A ponder search of a root the tables know that ponderhit released
  // answers as a running search there does: with the tables' move.
  if (searched && main.tableAnswer != MOVE_NONE && limitsApply(main)) answerFromTables(main, main.rootDepth, answer);
  if (!searchSilent(main)) printAnswer(answer, main.position);
  // The halted helpers are waited for after the answer: threads that share
  // the cores may take a while to see the halt, and the answer must not
  // wait for them. The main thread stays busy until they have all ended.
  for (uint32_t i = 0; i < main.helperCount; ++i) main.helpers[i].thread.waitUntilIdle();
  return answer.nodes;
}

// Helpers may take at most this share of the free memory: the rest stays
// for the transposition table, the other programs and the system.
constexpr uint64_t HELPER_MEMORY_SHARE_DIVISOR = 2;

// n helpers, each with its thread, searching the position the main Searcher
// has now, so a go without a fresh position command still searches the
// right one. The threads start now, so a system that gives no more threads
// is known at once: the search then goes on with the helpers that run.
// False, with no helpers, when their records cannot be allocated.
bool createHelpers(Searcher& main, uint32_t n) {
  Searcher* helpers = new (std::nothrow) Searcher[n];
  if (!helpers) return false;
  main.helpers.reset(helpers);
  main.helperCount = n;
  for (uint32_t i = 0; i < n; ++i) {
    main.helpers[i].mainSearcher = &main;
    main.helpers[i].position = main.position;
    if (!main.helpers[i].thread.start(main.helpers[i].thread.waitUntilIdle(), [] {})) {
      main.helperCount = i;
      printLine("Fatal error: unable to start search threads");
      break;
    }
  }
  return true;
}

}  // namespace

std::unique_lock<std::mutex> waitForSearchEnd(Searcher& main) { return main.thread.waitUntilIdle(); }

std::unique_lock<std::mutex> waitUntilIdle(Searcher& main) {
  if (main.thread.busy.load(std::memory_order_relaxed)) stopSearch(main);
  return main.thread.waitUntilIdle();
}

bool jobRunning(const Searcher& main) {
  return main.thread.busy.load(std::memory_order_relaxed) && !main.thread.handedSearch;
}

void printAfterJob(Searcher& main, const std::string& line) {
  if (!jobRunning(main) || !main.thread.printAfterJob(line)) printLine(line);
}

bool endsOnlyOnCommand(const Searcher& main) {
  return main.thread.busy.load(std::memory_order_relaxed) && (main.thread.handedUntilStop || main.thread.handedPonder);
}

void startSearch(Searcher& main, std::unique_lock<std::mutex> idle, const SearchLimits& limits, bool ponder) {
  // The clock runs from the hand-over, and the flags are set here, so a
  // stop or ponderhit sent before the thread wakes is never lost.
  main.isMain = true;
  main.limits = limits;
  beginSearch(main, nowMs(), ponder || limits.infinite, false);
  main.thread.handedSearch = true;
  main.thread.handedUntilStop = endsOnlyOnStop(limits);
  main.thread.handedPonder = ponder;
  if (!main.thread.start(std::move(idle), [&main] { runSearch(main); }))
    printLine("Fatal error: unable to start the search thread");
}

void startJob(Searcher& main, std::unique_lock<std::mutex> idle, std::function<void()> job) {
  beginJob(main);
  main.thread.handedSearch = false;
  main.thread.handedUntilStop = false;
  main.thread.handedPonder = false;
  if (!main.thread.start(std::move(idle), std::move(job))) printLine("Fatal error: unable to start the search thread");
}

void stopSearch(Searcher& main) {
  main.thread.handedUntilStop = false;
  main.thread.handedPonder = false;
  haltHelpers(main);
  stopNow(main);
  main.thread.release();
}

void ponderhit(Searcher& main) {
  if (!main.thread.busy.load(std::memory_order_relaxed) || !main.thread.handedPonder) return;
  main.thread.handedPonder = false;
  // The budgets count from now; info lines go on counting from the go.
  ponderhitNow(main, nowMs());
  main.thread.release();
}

void quitSearch(Searcher& main) {
  if (main.thread.busy.load(std::memory_order_relaxed)) {
    silence(main);
    stopSearch(main);
  }
  main.thread.waitUntilIdle();
}

uint64_t searchOnThisThread(Searcher& main, const SearchLimits& limits, bool silent) {
  main.isMain = true;
  main.limits = limits;
  beginSearch(main, nowMs(), false, silent);
  return runSearch(main);
}

bool setHelperCount(Searcher& main, uint32_t n) {
  const uint32_t before = main.helperCount;
  if (n == before) return true;
  // More records than a share of the free memory, the old helpers' counted
  // as free, are refused before anything is allocated: where the system
  // grants them anyway, touching them would end the process.
  const uint64_t freeBytes = freeMemoryBytes();
  if (n > before && freeBytes != UNKNOWN_MEMORY &&
      uint64_t(n) * sizeof(Searcher) * HELPER_MEMORY_SHARE_DIVISOR > freeBytes + uint64_t(before) * sizeof(Searcher))
    return false;
  // Destroying the old helpers ends their threads.
  main.helpers.reset();
  main.helperCount = 0;
  if (n == 0 || createHelpers(main, n)) return true;
  // The old helpers' records have just been given back, so they can be had
  // again, emptied.
  if (before != 0 && !createHelpers(main, before))
    printLine("Fatal error: unable to allocate memory for search threads");
  return false;
}
