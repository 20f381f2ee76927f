#include "search/searcher.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <system_error>

#include "board/platform.h"
#include "search/think.h"

void* Searcher::operator new(size_t bytes) {
  if (void* block = allocateTable(bytes, alignof(Searcher))) return block;
  throw std::bad_alloc();
}

void* Searcher::operator new[](size_t bytes) { return operator new(bytes); }

void* Searcher::operator new[](size_t bytes, const std::nothrow_t&) noexcept {
  return allocateTable(bytes, alignof(Searcher));
}

void Searcher::operator delete(void* block) noexcept { releaseAligned(block); }

void Searcher::operator delete[](void* block) noexcept { releaseAligned(block); }

void Searcher::operator delete[](void* block, const std::nothrow_t&) noexcept { releaseAligned(block); }

Searcher::Searcher() {
  std::memset(moveLists, 0, sizeof moveLists);
  std::memset(pv, 0, sizeof pv);
  std::memset(pvLength, 0, sizeof pvLength);
  std::memset(bestPv, 0, sizeof bestPv);
  std::memset(killers, 0, sizeof killers);
  std::memset(history, 0, sizeof history);
  std::memset(moveStack, 0, sizeof moveStack);
  std::memset(movedPiece, 0, sizeof movedPiece);
  std::memset(evalStack, 0, sizeof evalStack);
  std::memset(counterMoveHistory, 0, sizeof counterMoveHistory);
  std::memset(followUpHistory, 0, sizeof followUpHistory);
  std::memset(&evalScratch, 0, sizeof evalScratch);
  std::memset(&position, 0, sizeof position);
  std::memset(&pawnTable, 0, sizeof pawnTable);

  // Late-move reductions grow with the logarithms of depth and move number;
  // row 0 and column 0 stay 0.
  std::memset(lmr, 0, sizeof lmr);
  for (int d = 1; d < 64; ++d)
    for (int m = 1; m < 64; ++m) lmr[d][m] = int32_t(std::log(double(d)) * std::log(double(m)) / 2.25 + 0.75);
}

// The main search thread, when there is one, is stopped and told to quit
// before the helpers it drives, so no Searcher dies under a running thread.
Searcher::~Searcher() {
  if (searchThread && searchThread->joinable()) {
    haltHelpers(*this);
    flags.fetch_or(FLAG_STOP, std::memory_order_relaxed);
    notifyAnswerWait(*this);
    quitFlag.store(true, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(mutex);
      goSignal.store(1, std::memory_order_relaxed);
    }
    wakeup.notify_all();
    searchThread->join();
  }
  stopAndJoinHelpers(*this);
}

void notifyAnswerWait(Searcher& s) {
  // Taking the mutex orders the flag change before the waiter's next test of
  // its condition, so the wake-up cannot fall between test and sleep.
  { std::lock_guard<std::mutex> lock(s.answerMutex); }
  s.answerWait.notify_all();
}

void stopAndJoinHelpers(Searcher& main) {
  for (uint32_t i = 0; i < main.helperCount; ++i) {
    if (!main.helperThreads || !main.helperThreads[i].joinable()) continue;
    Searcher& helper = main.helpers[i];
    helper.quitFlag.store(true, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(helper.mutex);
      helper.goSignal.store(1, std::memory_order_relaxed);
    }
    helper.wakeup.notify_all();
    main.helperThreads[i].join();
  }
}

void startHelpers(Searcher& main, const SearchLimits& limits) {
  for (uint32_t i = 0; i < main.helperCount; ++i) {
    Searcher& helper = main.helpers[i];
    {
      std::lock_guard<std::mutex> lock(helper.mutex);
      helper.nodes.store(0, std::memory_order_relaxed);
      helper.selDepth = 0;
      helper.tbHits.store(0, std::memory_order_relaxed);
      helper.limits = limits;
      helper.skillLevel = main.skillLevel;
      helper.tbProbeDepth = main.tbProbeDepth;
      helper.startTime.store(main.startTime.load(std::memory_order_relaxed), std::memory_order_relaxed);
      // The ponderhit bit concerns the main Searcher's limits only.
      helper.flags.store(main.flags.load(std::memory_order_relaxed) & ~FLAG_PONDERHIT, std::memory_order_relaxed);
      helper.abortFlag.store(false, std::memory_order_relaxed);
      helper.goSignal.store(1, std::memory_order_relaxed);
    }
    helper.wakeup.notify_all();
  }
}

void haltHelpers(Searcher& main) {
  for (uint32_t i = 0; i < main.helperCount; ++i) {
    main.helpers[i].abortFlag.store(true, std::memory_order_relaxed);
    main.helpers[i].flags.fetch_or(FLAG_HALT, std::memory_order_relaxed);
  }
}

void finishHelpers(Searcher& main) {
  haltHelpers(main);
  for (uint32_t i = 0; i < main.helperCount; ++i) {
    Searcher& helper = main.helpers[i];
    std::unique_lock<std::mutex> lock(helper.mutex);
    helper.idle.wait(lock, [&] { return helper.goSignal.load(std::memory_order_relaxed) == 0; });
  }
}

void workerLoop(Searcher& s) {
  std::unique_lock<std::mutex> lock(s.mutex);
  while (!s.quitFlag.load(std::memory_order_relaxed)) {
    s.wakeup.wait(lock, [&] { return s.goSignal.load(std::memory_order_relaxed) > 0; });
    if (s.quitFlag.load(std::memory_order_relaxed)) break;
    int startDepth = s.goSignal.load(std::memory_order_relaxed);
    s.rootDepth = startDepth;
    SearchLimits limits = s.limits;
    think(s, limits, startDepth, s.ponderFlag.load(std::memory_order_relaxed), false);
    s.goSignal.store(0, std::memory_order_relaxed);
    s.idle.notify_all();
  }
}

void setHelperCount(Searcher& main, uint32_t n) {
  if (n == main.helperCount) return;
  stopAndJoinHelpers(main);
  main.helperThreads.reset();
  main.helpers.reset();
  main.helperCount = 0;
  if (n == 0) return;

  Searcher* helpers = new (std::nothrow) Searcher[n];
  std::thread* threads = helpers ? new (std::nothrow) std::thread[n] : nullptr;
  if (!threads) {
    delete[] helpers;
    printLine("Fatal error: unable to allocate memory for search threads");
    return;
  }
  main.helpers.reset(helpers);
  main.helperThreads.reset(threads);
  main.helperCount = n;
  // A new helper searches the position the main Searcher has now, so a go
  // without a fresh position command still searches the right one.
  for (uint32_t i = 0; i < n; ++i) {
    main.helpers[i].position = main.position;
    try {
      main.helperThreads[i] = std::thread(workerLoop, std::ref(main.helpers[i]));
    } catch (const std::system_error&) {
      // The system gives no more threads: search with the helpers that run.
      main.helperCount = i;
      printLine("Fatal error: unable to start search threads");
      return;
    }
  }
}
