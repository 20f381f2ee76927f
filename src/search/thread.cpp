/*
 * Runs jobs one at a time on a thread that sleeps between them. start publishes a job by setting
 * busy under the mutex; loop runs it with that mutex held, then clears busy and signals idle.
 * waitUntilIdle returns the same mutex locked, so no job can begin until the caller gives the lock
 * up or passes it to start.
 */
#include "search/thread.h"

#include <system_error>
#include <utility>

#include "board/platform.h"

SearchThread::~SearchThread() {
  if (!thread.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [&] { return !busy.load(std::memory_order_relaxed); });
    quit = true;
  }
  wakeup.notify_all();
  thread.join();
}

bool SearchThread::start(std::unique_lock<std::mutex> idleLock, std::function<void()> work) {
  job = std::move(work);
  busy.store(true, std::memory_order_relaxed);
  idleLock.unlock();
  if (thread.joinable()) {
    wakeup.notify_all();
    return true;
  }
  try {
    // No wake-up is needed: busy is already set, so the new thread's first wait returns at once.
    thread = std::thread(&SearchThread::loop, this);
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> lock(mutex);
    job = nullptr;
    busy.store(false, std::memory_order_relaxed);
    return false;
  }
  return true;
}

std::unique_lock<std::mutex> SearchThread::waitUntilIdle() {
  std::unique_lock<std::mutex> lock(mutex);
  idle.wait(lock, [&] { return !busy.load(std::memory_order_relaxed); });
  return lock;
}

void SearchThread::release() {
  // Taking the mutex orders the change before the waiter's next test of its
  // condition, so the wake-up cannot fall between test and sleep.
  { std::lock_guard<std::mutex> lock(releaseMutex); }
  releaseWait.notify_all();
}

bool SearchThread::printAfterJob(const std::string& line) {
  std::lock_guard<std::mutex> lock(afterJobMutex);
  // busy is cleared under this same mutex, so a line accepted here is still ahead of the printing
  // in loop.
  if (!busy.load(std::memory_order_relaxed)) return false;
  afterJob.push_back(line);
  return true;
}

void SearchThread::loop() {
  std::unique_lock<std::mutex> lock(mutex);
  while (true) {
    wakeup.wait(lock, [&] { return quit || busy.load(std::memory_order_relaxed); });
    if (quit) return;
    job();
    // Destroys whatever the job captured before anyone is told the thread is idle.
    job = nullptr;
    {
      std::lock_guard<std::mutex> late(afterJobMutex);
      for (const std::string& line : afterJob) printLine(line);
      afterJob.clear();
      busy.store(false, std::memory_order_relaxed);
    }
    idle.notify_all();
  }
}
