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
#include "search/reduction.h"
#include "search/strength.h"
#include "search/thread.h"
#include "tablebase/tablebase.h"

// The state of a search, as bits of a Searcher's flags; the search state
// block after the record describes the states and the calls that move
// between them.
constexpr uint8_t FLAG_STOP = 0x01;
constexpr uint8_t FLAG_HALT = 0x02;
constexpr uint8_t FLAG_TIMED = 0x04;
constexpr uint8_t FLAG_INFINITE = 0x08;
constexpr uint8_t FLAG_SILENT = 0x10;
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
  // The search clock and the search state: written only by the calls of
  // the search state block after the record.
  std::atomic<uint32_t> startTime{0};
  std::atomic<uint32_t> clockStart{0};
  std::atomic<uint8_t> flags{0};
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
  int32_t lmr[LMR_TABLE_SIZE][LMR_TABLE_SIZE];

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
  // Main Searcher only: how many searches the go command has started, which
  // tells the evaluation noise of one search from the next.
  uint64_t searchCount = 0;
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

  // Main Searcher only, for one search of a root the tables know: the legal
  // moves they judge, of those the go command allows (tableMoveCount, 0 at
  // any other root), by their result, best first, the tables' own move
  // first of all. Line i searches only the moves with the result of entry
  // i, so the lines that keep the result come first. tableAnswer is the
  // tables' move while a ponder or infinite search of one line may still
  // answer with it, else MOVE_NONE.
  TableRootMove tableMoves[MAX_MOVES];
  int32_t tableMoveCount = 0;
  Move tableAnswer = MOVE_NONE;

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

// The tables' result of root move m at a root they know (tableMoves);
// TB_FAILED for a move they did not judge.
inline int tableResult(const Searcher& s, Move m) {
  for (int32_t i = 0; i < s.tableMoveCount; ++i)
    if (s.tableMoves[i].move == m) return s.tableMoves[i].result;
  return TB_FAILED;
}

// The score of a root move the tables judge: a win or a loss one ply on,
// as a probe in the search scores it, and 0 for a draw, also one that the
// fifty-move rule makes of a win or a loss.
inline int tableScore(int result) { return result == 2 ? TB_WIN_SCORE - 1 : result == -2 ? 1 - TB_WIN_SCORE : 0; }

// True when the root may search m in the line being searched: the go
// command allows it, no earlier line of the iteration starts with it, and
// at a root the tables know it has the result of the line's place.
inline bool rootMaySearch(const Searcher& s, Move m) {
  for (int32_t i = 0; i < s.pvLine; ++i)
    if (s.lines[i].moves[0] == m) return false;
  if (!rootMayTry(s.limits, m)) return false;
  return s.tableMoveCount == 0 || tableResult(s, m) == s.tableMoves[s.pvLine].result;
}

// The search state.
//
// A search is in one of three states, by the bits of the main Searcher's
// flags, from the go command on:
//   running    FLAG_TIMED     the go command's limits apply (clock, depth,
//                             nodes, mate), unless it said "infinite"
//   pondering  FLAG_INFINITE  go ponder: no limit applies and the answer
//                             waits; ponderhit makes it running
//   infinite   FLAG_INFINITE  go infinite, or no limit given: nothing but
//                             stop ends it, and the answer waits for stop
// Pondering and infinite have the same bits; the command thread knows which
// it handed over (SearchThread::handedPonder). Three bits add to any state:
//   stopped    FLAG_STOP      stop, quit, or a command that needs the search
//                             idle: the search ends and answers
//   halted     FLAG_HALT      a limit was reached, or the main search ends
//                             its helpers
//   silent     FLAG_SILENT    no info lines and no answer (benchmark, quit)
// A stopped or halted search is ending (searchEnding) and returns at once,
// except the main search during its first iteration: that iteration
// finishes first (well under a millisecond), so that every answer comes
// from a finished search. Each helper gets a copy of the main search's
// state when it starts and is halted on its own.
//
// The moves between the states, each one call below:
//   go, benchmark       -> running, pondering or infinite   beginSearch
//   helper wakes        -> the main search's state          beginHelperSearch
//   ponderhit           pondering -> running                ponderhitNow
//   stop, or a command that needs the search idle (position, ucinewgame...)
//                       -> stopped                          stopNow
//   quit                -> silent and stopped               silence, stopNow
//   a limit is reached  -> halted                           haltNow
//   hard time is up     -> halted, with every helper        haltWholeSearch
//   the search ends     -> its helpers halted               haltHelpers
//   job (perft, tune)   -> no state but stopped             beginJob
// The first iteration's hold is set by beginSearch and ended by
// releaseEnding; a helper's search and a job have none.
//
// The clock: startTime is the go command's millisecond, from which info
// lines count their time (searchMs); clockStart is the go's or the
// ponderhit's, from which the time budgets of the limits count (timeSpent).
// Every elapsed time of a search is one of these two, never less than 0.

// Milliseconds on the tick counter from start to now, never less than 0:
// a start later than now means another thread (ponderhit) moved it after
// this one read now, and no time has passed since.
inline uint32_t msSince(uint32_t start, uint32_t now) {
  const int32_t elapsed = int32_t(now - start);
  return elapsed < 0 ? 0 : uint32_t(elapsed);
}
inline uint32_t searchMs(const Searcher& s, uint32_t now) {
  return msSince(s.startTime.load(std::memory_order_relaxed), now);
}

// Whether the limits of s apply now: not while it ponders or searches
// without end. (A helper's own limits never apply: the main search halts
// it.)
inline bool limitsApply(const Searcher& s) {
  return !(s.flags.load(std::memory_order_relaxed) & FLAG_INFINITE) && !s.limits.infinite;
}
// Whether budget ms of the clock are spent: the limits have a clock or a
// movetime, and that long has passed since the clock start. Whether the
// limits apply at all is limitsApply's to say.
inline bool timeSpent(const Searcher& s, uint32_t budget, uint32_t now) {
  return s.limits.timed && msSince(s.clockStart.load(std::memory_order_relaxed), now) >= budget;
}
// Whether the search must end now: it is stopped or halted, and past what
// it must finish.
inline bool searchEnding(const Searcher& s) { return s.flags.load(std::memory_order_relaxed) & s.endingFlags; }
inline bool searchSilent(const Searcher& s) { return s.flags.load(std::memory_order_relaxed) & FLAG_SILENT; }
// Whether the main search's answer waits: it ponders or searches without
// end, and no stop has come.
inline bool answerWaits(const Searcher& main) {
  const uint8_t f = main.flags.load(std::memory_order_relaxed);
  return (f & FLAG_INFINITE) && !(f & FLAG_STOP);
}

// go, and the benchmark: the search begins at now, running, or pondering
// or infinite when its answer waits; silent prints nothing. Its first
// iteration finishes whatever comes meanwhile.
inline void beginSearch(Searcher& main, uint32_t now, bool waits, bool silent) {
  main.endingFlags = 0;
  main.startTime.store(now, std::memory_order_relaxed);
  main.clockStart.store(now, std::memory_order_relaxed);
  const uint8_t state = waits ? FLAG_INFINITE : FLAG_TIMED;
  main.flags.store(silent ? uint8_t(state | FLAG_SILENT) : state, std::memory_order_relaxed);
}
// A helper begins in the main search's state and clock, and ends as soon
// as it is halted.
inline void beginHelperSearch(Searcher& helper, const Searcher& main) {
  helper.endingFlags = FLAG_ENDING;
  helper.startTime.store(main.startTime.load(std::memory_order_relaxed), std::memory_order_relaxed);
  helper.clockStart.store(main.clockStart.load(std::memory_order_relaxed), std::memory_order_relaxed);
  helper.flags.store(main.flags.load(std::memory_order_relaxed), std::memory_order_relaxed);
}
// A job (perft, tune) has no state but stopped, which ends it at once.
inline void beginJob(Searcher& main) {
  main.endingFlags = FLAG_ENDING;
  main.flags.store(0, std::memory_order_relaxed);
}
// ponderhit: pondering becomes running in one atomic step, with the clock
// started now; a stop or silence already set stays. The clock start is
// written first, so a stop test that sees the running state reads it.
inline void ponderhitNow(Searcher& main, uint32_t now) {
  main.clockStart.store(now, std::memory_order_relaxed);
  uint8_t old = main.flags.load(std::memory_order_relaxed);
  while (!main.flags.compare_exchange_weak(old, uint8_t((old & (FLAG_ENDING | FLAG_SILENT)) | FLAG_TIMED),
                                           std::memory_order_relaxed)) {
  }
}
inline void stopNow(Searcher& s) { s.flags.fetch_or(FLAG_STOP, std::memory_order_relaxed); }
inline void haltNow(Searcher& s) { s.flags.fetch_or(FLAG_HALT, std::memory_order_relaxed); }
inline void silence(Searcher& s) { s.flags.fetch_or(FLAG_SILENT, std::memory_order_relaxed); }
inline void haltHelpers(Searcher& main) {
  for (uint32_t i = 0; i < main.helperCount; ++i) haltNow(main.helpers[i]);
}
// The hard time is up: the main search and every helper halt at once.
inline void haltWholeSearch(Searcher& main) {
  haltNow(main);
  haltHelpers(main);
}
// From now on a stop or a halt ends the search at once; true when the
// first iteration's hold was still on.
inline bool releaseEnding(Searcher& s) {
  const bool held = s.endingFlags != FLAG_ENDING;
  s.endingFlags = FLAG_ENDING;
  return held;
}
