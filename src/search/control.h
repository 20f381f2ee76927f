#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

struct Searcher;
struct SearchLimits;

// The life of a search, from the go hand-over to the answer, and the few
// calls by which the command loop steers it. Every call here runs on the
// command thread except the search itself.

// Waits until the main search thread has ended what it runs, without
// stopping it, and returns the lock that keeps it idle.
std::unique_lock<std::mutex> waitForSearchEnd(Searcher& main);
// Stops a running search or job (perft), then waits as waitForSearchEnd:
// for the commands that change what a search reads. A stopped search still
// answers.
std::unique_lock<std::mutex> waitUntilIdle(Searcher& main);
// True while a job (perft) runs rather than a search.
bool jobRunning(const Searcher& main);
// Prints the line at once, beside a running search too; while a job runs,
// its thread prints it once the job has returned, so that it follows the
// job's output and the command loop goes on reading meanwhile.
void printAfterJob(Searcher& main, const std::string& line);
// True while the running search or job ends only on a command (stop, or
// ponderhit for a ponder search): waiting for its end would wait for ever.
bool endsOnlyOnCommand(const Searcher& main);

// Hands a search of the main Searcher's position to the main search thread
// and returns at once; the thread answers with info lines and bestmove.
void startSearch(Searcher& main, std::unique_lock<std::mutex> idle, const SearchLimits& limits, bool ponder);
// Runs a job that polls the main Searcher's FLAG_STOP (perft) on the main
// search thread; it ends by itself, or on stop, quit or any command that
// needs the thread idle.
void startJob(Searcher& main, std::unique_lock<std::mutex> idle, std::function<void()> job);
// The search, or the job, ends and answers; its helpers end with it.
void stopSearch(Searcher& main);
// A ponder search becomes the timed search its go command described, its
// budgets counted from now and its info lines still from the go. Nothing
// happens unless a ponder search is waiting for it.
void ponderhit(Searcher& main);
// Ends a running search without an answer and waits until it has.
void quitSearch(Searcher& main);

// The whole search on the calling thread, helpers included, with the limits
// of its go command; silent prints nothing. Returns the answer's node count
// (the benchmark's sum).
uint64_t searchOnThisThread(Searcher& main, const SearchLimits& limits, bool silent);

// Replaces the helpers by n new ones, each with its thread, searching the
// main Searcher's position; the search must be idle. False when n helpers
// cannot be had: refused at once where their records would take more than
// half the free memory, the old count is kept (emptied where it was
// allocated again).
bool setHelperCount(Searcher& main, uint32_t n);
