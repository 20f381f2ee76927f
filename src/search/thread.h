#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The thread of one Searcher and everything the command loop and the
// threads use to hand work over, wait for it and end it. The thread starts
// with the first job and runs one job at a time; the record knows nothing of
// what a job does.
struct SearchThread {
  SearchThread() = default;
  // Ends the thread once its job has returned; whoever owns the record stops
  // a job that would run on first.
  ~SearchThread();
  SearchThread(const SearchThread&) = delete;
  SearchThread& operator=(const SearchThread&) = delete;

  // Waits until no job runs and returns the lock that keeps it so: whoever
  // holds it may change what a job reads.
  std::unique_lock<std::mutex> waitUntilIdle();
  // Hands the job over with the lock of waitUntilIdle, and starts the
  // thread if it has none yet. False when the system gives no thread; the
  // job is then not run.
  bool start(std::unique_lock<std::mutex> idleLock, std::function<void()> work);
  // Wakes a job sleeping in waitForRelease after the condition it waits for
  // has changed.
  void release();
  // Queues a line that the thread prints once the job it runs now has
  // returned; false, with nothing queued, when no job runs.
  bool printAfterJob(const std::string& line);
  // Sleeps until released with the condition true.
  template <typename Condition>
  void waitForRelease(Condition released) {
    std::unique_lock<std::mutex> lock(releaseMutex);
    releaseWait.wait(lock, released);
  }

  // A job was handed over and has not returned; read without the mutex.
  std::atomic<bool> busy{false};

  // Command thread only: what was handed over. A search (rather than a job
  // such as perft) is stopped by every command that needs the thread idle;
  // an infinite search ends only on stop; a ponder search waits for
  // ponderhit or stop.
  bool handedSearch = false;
  bool handedUntilStop = false;
  bool handedPonder = false;

 private:
  void loop();

  std::thread thread;
  // Held by the thread while a job runs and while it sleeps between jobs,
  // except inside the wait on wakeup.
  std::mutex mutex;
  std::condition_variable wakeup;
  std::condition_variable idle;
  std::function<void()> job;
  bool quit = false;
  std::mutex releaseMutex;
  std::condition_variable releaseWait;
  // The lines of printAfterJob; the thread prints them and marks itself idle
  // under afterJobMutex, so none is queued after the printing.
  std::mutex afterJobMutex;
  std::vector<std::string> afterJob;
};
