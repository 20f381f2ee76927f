#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "board/position.h"
#include "board/types.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/limits.h"

// Search state bits.
constexpr uint8_t FLAG_STOP = 0x01;
constexpr uint8_t FLAG_HALT = 0x02;
constexpr uint8_t FLAG_TIMED = 0x04;
constexpr uint8_t FLAG_INFINITE = 0x08;
constexpr uint8_t FLAG_SILENT = 0x10;
// Set with FLAG_TIMED by "ponderhit": the search thread itself swaps its
// limits for the saved ones when it sees the bit (checkStop, iteration end),
// so the command thread never writes a record the search reads.
constexpr uint8_t FLAG_PONDERHIT = 0x20;
constexpr uint8_t FLAG_ENDING = FLAG_STOP | FLAG_HALT;

constexpr int MAX_PLY = 128;
constexpr int STACK_SIZE = 132;

// Everything one search thread needs, in one flat record allocated once; a
// search allocates nothing. Fields shared with other threads while a search
// runs are atomics with relaxed ordering. The record is about 19 MB: always
// create it on the heap.
struct Searcher {
  Searcher();
  ~Searcher();
  Searcher(const Searcher&) = delete;
  Searcher& operator=(const Searcher&) = delete;

  // The pawn cache and the history tables are read at random: the record is
  // allocated as a table block, on large pages where the system offers them.
  static void* operator new(size_t bytes);
  static void* operator new[](size_t bytes);
  static void* operator new[](size_t bytes, const std::nothrow_t&) noexcept;
  static void operator delete(void* block) noexcept;
  static void operator delete[](void* block) noexcept;
  static void operator delete[](void* block, const std::nothrow_t&) noexcept;

  std::atomic<uint64_t> nodes{0};
  std::atomic<uint64_t> tbHits{0};
  uint64_t checkCounter = 1023;
  std::atomic<uint32_t> startTime{0};
  std::atomic<uint8_t> flags{0};
  int32_t rootDepth = 0;
  int32_t tbProbeDepth = 0;
  int32_t selDepth = 0;
  int32_t bestPvLength = 0;

  MoveList moveLists[MAX_PLY];
  Move pv[MAX_PLY][MAX_PLY];
  int32_t pvLength[MAX_PLY];
  Move bestPv[MAX_PLY];
  Move killers[MAX_PLY][2];
  int32_t history[2][64][64];
  Move moveStack[STACK_SIZE];
  uint8_t movedPiece[STACK_SIZE];
  int32_t evalStack[STACK_SIZE];
  int32_t counterMoveHistory[PIECE_CODES][64][PIECE_CODES][64];
  int32_t followUpHistory[PIECE_CODES][64][PIECE_CODES][64];
  int32_t lmr[64][64];

  SearchLimits limits;
  SearchLimits savedLimits;

  std::unique_ptr<std::thread> searchThread;
  std::mutex mutex;
  EvalScratch evalScratch;
  bool isMain = false;
  Position position;
  PawnTable pawnTable;

  uint32_t helperCount = 0;
  std::unique_ptr<std::thread[]> helperThreads;
  std::unique_ptr<Searcher[]> helpers;

  std::condition_variable wakeup;
  // Notified under mutex when goSignal drops back to 0 (the search answered).
  std::condition_variable idle;
  // The wait before the answer of a ponder or infinite search sleeps here;
  // stop, ponderhit and isready notify it.
  std::mutex answerMutex;
  std::condition_variable answerWait;
  std::atomic<int32_t> goSignal{0};
  std::atomic<bool> abortFlag{false};
  std::atomic<bool> ponderFlag{false};
  std::atomic<bool> quitFlag{false};
  int32_t skillLevel = 20;
  std::atomic<bool> ponderhitFlag{false};

  // Command thread only: the last "go" handed over a search that answers
  // only after stop or isready (infinite) or ponderhit (ponder); cleared by
  // those commands, so a "go" that would wait for ever is refused instead.
  bool handedInfinite = false;
  bool handedPonder = false;
};

void setHelperCount(Searcher& main, uint32_t n);
void workerLoop(Searcher& s);
void stopAndJoinHelpers(Searcher& main);
void startHelpers(Searcher& main, const SearchLimits& limits);
void finishHelpers(Searcher& main);
void haltHelpers(Searcher& main);
// Wakes the wait before the answer after flags changed from outside.
void notifyAnswerWait(Searcher& s);
