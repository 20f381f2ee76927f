#pragma once

#include <cstdint>
#include <vector>

#include "board/position.h"
#include "board/types.h"
#include "eval/tables.h"

// What one evaluation adds up, for fitting the weights to game results. The
// evaluation's term functions take a trace policy: NoTrace, whose hooks do
// nothing and compile away, or EvalTrace, which records every table entry the
// evaluation reads, how often it counts, and the king-danger inputs. Both
// forms run the same code, so the record cannot drift from the evaluation.

struct NoTrace {
  void start(const Position&, int, bool) {}
  void add(const ScorePair&, int) {}
  void attackers(Color, int) {}
  void danger(Color, const int32_t&, int) {}
  void finish() {}
};

// The no-op trace that untraced callers of the term functions get.
inline NoTrace noTrace;

// An entry read count times; count is from White's point of view (negative
// for Black's terms).
struct TracedEntry {
  const ScorePair* entry;
  int32_t count;
};

// One king-danger number counted count times in the danger of one king.
struct TracedDanger {
  const int32_t* weight;
  int32_t count;
};

constexpr int KING_DANGER_INPUTS = 7;

struct EvalTrace {
  int phase = 0;
  uint8_t stm = 0;
  bool lazy = false;  // the lazy exit was taken: only the piece squares count
  // Every entry read once, including each piece's Psq entry; sorted by
  // address after finish, with none of count 0.
  std::vector<TracedEntry> entries;
  // The danger of colour c's king: dangerBase[c] (the enemy's king-zone
  // attackers times their weights) plus every input times its number; a
  // danger above 100 costs c what kingDangerPenalty says.
  int32_t dangerBase[2] = {0, 0};
  TracedDanger dangerInputs[2][KING_DANGER_INPUTS] = {};
  int dangerInputCount[2] = {0, 0};

  void start(const Position& pos, int phase, bool lazy);
  void add(const ScorePair& entry, int count) { entries.push_back({&entry, count}); }
  void attackers(Color c, int base) { dangerBase[c] = base; }
  void danger(Color c, const int32_t& weight, int count);
  void finish();
};

// A table entry read for colour c, count times: what the evaluation adds, and
// what the trace records.
template <class Trace>
inline ScorePair traced(Trace& trace, Color c, const ScorePair& entry, int count = 1) {
  trace.add(entry, c == WHITE ? count : -count);
  return count * entry;
}

// A king-danger number counted count times in the danger of colour c's king.
template <class Trace>
inline int tracedDanger(Trace& trace, Color c, const int32_t& weight, int count) {
  trace.danger(c, weight, count);
  return count * weight;
}
