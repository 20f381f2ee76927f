#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

#include "board/position.h"
#include "board/types.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "search/limits.h"
#include "search/strength.h"
#include "search/thread.h"
#include "tablebase/tablebase.h"

// Search state bits, read at every node.
constexpr uint8_t FLAG_STOP = 0x01;      // stop, quit, or a command that needs the search idle
constexpr uint8_t FLAG_HALT = 0x02;      // a limit was reached, or the main search ends its helpers
constexpr uint8_t FLAG_TIMED = 0x04;     // the limits of the go command apply
constexpr uint8_t FLAG_INFINITE = 0x08;  // no limit applies and the answer waits (infinite, ponder)
constexpr uint8_t FLAG_SILENT = 0x10;    // no info lines and no answer (benchmark, quit)
constexpr uint8_t FLAG_ENDING = FLAG_STOP | FLAG_HALT;

// Full strength; lower skill levels cap the depth in proportion.
constexpr int32_t MAX_SKILL_LEVEL = 20;

// The per-node stop test reads the clock once in this many calls.
constexpr uint64_t STOP_CHECK_INTERVAL = 1024;

constexpr int MAX_PLY = 128;
constexpr int STACK_SIZE = 132;

// The most lines the "MultiPV" option may ask for, and the one line a
// search shows unless it asks for more.
constexpr int32_t MAX_MULTI_PV = 256;
constexpr int32_t DEFAULT_MULTI_PV = 1;
// The "SyzygyProbeDepth" option's default; a Searcher is built with 0 and
// the program entry gives the main one this.
constexpr int32_t DEFAULT_TB_PROBE_DEPTH = 1;
// The "Move Overhead" option's default: ms taken off every clock.
constexpr uint32_t DEFAULT_MOVE_OVERHEAD = 10;

// One line of the root: its score and its variation, which holds at least
// the line's move once the line has one.
struct RootLine {
  int32_t score;
  int32_t length;
  Move moves[MAX_PLY];
};

// Everything one search thread needs, in one flat record allocated once; a
// search allocates nothing. Fields shared with other threads while a search
// runs are atomics with relaxed ordering. The record is about 19 MB: always
// create it on the heap.
struct Searcher {
  Searcher();
  // Stops what the thread runs, without an answer, and ends the thread and
  // then the helpers.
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
  uint64_t checkCounter = STOP_CHECK_INTERVAL - 1;
  // The go command's millisecond, from which info lines count their time,
  // and the one from which the time budgets count: the same, except after
  // the ponderhit that turned a ponder search into a timed one.
  std::atomic<uint32_t> startTime{0};
  std::atomic<uint32_t> clockStart{0};
  std::atomic<uint8_t> flags{0};
  // The flags that end the search at once: none while the main search runs
  // its first iteration, so that every answer comes from a finished depth-1
  // search (well under a millisecond); a stop or limit reached meanwhile
  // ends the search once that iteration is done.
  uint8_t endingFlags = FLAG_ENDING;
  int32_t rootDepth = 0;
  int32_t tbProbeDepth = 0;
  // The tables are probed only in positions of at most this many pieces.
  int32_t tbProbeLimit = TB_MAX_PIECES;
  int32_t selDepth = 0;
  int32_t bestPvLength = 0;
  // The capture search under way: the node count at its first node, and
  // whether it has run out of its node allowance.
  uint64_t captureSearchStart = 0;
  bool captureSearchCutShort = false;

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

  EvalScratch evalScratch;
  bool isMain = false;
  Position position;
  PawnTable pawnTable;
  int32_t skillLevel = MAX_SKILL_LEVEL;
  // Main Searcher only: the "Move Overhead" option, ms off every clock, and
  // the search time of the last progress line.
  uint32_t moveOverhead = DEFAULT_MOVE_OVERHEAD;
  uint32_t lastReport = 0;
  // Main Searcher only: the "UCI_LimitStrength" and "UCI_Elo" options. The
  // go command turns them into the node budget of its limits.
  bool limitStrength = false;
  int32_t limitElo = DEFAULT_ELO;
  // Main Searcher only: the "UCI_ShowWDL" option.
  bool showWdl = false;
  // Main Searcher only: the last position command was refused, so the
  // Positions are not the GUI's game and no search may answer for them.
  bool positionRefused = false;
  // Main Searcher only: the "UCI_Chess960" option, which the position
  // command hands to the Positions it sets up.
  bool chess960 = false;

  // "MultiPV": every iteration searches this many lines in turn, each the
  // best root move that no earlier line of the iteration took. pvLine is the
  // line being searched; lines holds the iteration's lines, shownLines those
  // of the last finished iteration, best score first.
  int32_t multiPv = DEFAULT_MULTI_PV;
  int32_t pvLine = 0;
  RootLine lines[MAX_MULTI_PV];
  RootLine shownLines[MAX_MULTI_PV];

  uint32_t helperCount = 0;
  std::unique_ptr<Searcher[]> helpers;
  // Helpers only: the main Searcher, whose clock they watch too (null on
  // the main Searcher).
  Searcher* mainSearcher = nullptr;

  // Declared last, so it ends before the helpers that its searches drive.
  SearchThread thread;
};

// The per-thread tables of a Searcher, by what a clearing names: flags to
// combine for clearTables.
constexpr uint32_t HISTORY_TABLE = 1 << 0;        // history
constexpr uint32_t KILLER_TABLE = 1 << 1;         // killers
constexpr uint32_t CONTINUATION_TABLES = 1 << 2;  // counterMoveHistory, followUpHistory
constexpr uint32_t PLY_STACKS = 1 << 3;           // moveStack, movedPiece, evalStack, pvLength
constexpr uint32_t LINE_TABLES = 1 << 4;          // moveLists, pv, bestPv, lines, shownLines
constexpr uint32_t ALL_TABLES = HISTORY_TABLE | KILLER_TABLE | CONTINUATION_TABLES | PLY_STACKS | LINE_TABLES;

// Zeroes the named tables of one Searcher. Construction clears them all;
// clearHistory, clearKillers and the new game clear theirs in every
// Searcher.
void clearTables(Searcher& s, uint32_t tables);

// True when the root may search m in the line being searched: the go
// command allows it and no earlier line of the iteration starts with it.
inline bool rootMaySearch(const Searcher& s, Move m) {
  for (int32_t i = 0; i < s.pvLine; ++i)
    if (s.lines[i].moves[0] == m) return false;
  return rootMayTry(s.limits, m);
}

// Halts the main search and every helper at once: the hard time is up.
inline void haltWholeSearch(Searcher& main) {
  main.flags.fetch_or(FLAG_HALT, std::memory_order_relaxed);
  for (uint32_t i = 0; i < main.helperCount; ++i) main.helpers[i].flags.fetch_or(FLAG_HALT, std::memory_order_relaxed);
}

// Milliseconds on the tick counter from start to now, never less than 0:
// a start later than now means another thread (ponderhit) moved it after
// this one read now, and no time has passed since.
inline uint32_t msSince(uint32_t start, uint32_t now) {
  const int32_t elapsed = int32_t(now - start);
  return elapsed < 0 ? 0 : uint32_t(elapsed);
}

// Whether the search must end now: a stop or a halt has been set, and the
// Searcher is past what it must finish.
inline bool searchEnding(const Searcher& s) { return s.flags.load(std::memory_order_relaxed) & s.endingFlags; }
