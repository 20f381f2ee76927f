#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/attacks.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "support/positions.h"

// Helpers shared by the evaluation tests.

struct ParamValues {
  const char* name;
  std::vector<int32_t> values;  // a single value fills every entry
};

// Tests that isolate one term: every weight 0 except the ones named, so a
// term's result counts how often it applied. The defaults come back after
// each test.
class IsolatedWeights : public testing::Test {
 protected:
  void TearDown() override {
    loadDefaultWeights();
    buildEvalTables(Weights);
  }

  static void useOnly(std::initializer_list<ParamValues> params) {
    std::vector<int32_t> weights(WEIGHT_COUNT, 0);
    for (const ParamValues& p : params) {
      int index = findParam(p.name);
      ASSERT_GE(index, 0) << p.name;
      const WeightParam& param = WeightParams[index];
      for (int i = 0; i < param.count; ++i) {
        size_t from = p.values.size() == 1 ? 0 : size_t(i);
        if (from < p.values.size()) weights[size_t(param.offset + i)] = p.values[from];
      }
    }
    buildEvalTables(weights);
  }
};

// Runs the steps of evaluate that come before the king terms, so a test can
// call a later term on a scratch filled exactly as evaluate fills it.
struct PreparedEval {
  std::unique_ptr<Position> pos;
  EvalScratch scratch{};
  PawnEntry entry{};
  Bitboard occupancy = 0;
  Bitboard kingZones[2] = {0, 0};

  explicit PreparedEval(const std::string& fen) : pos(positionFrom(fen)) {
    buildPawnEntry(entry, *pos);
    occupancy = pos->colourBB[WHITE] | pos->colourBB[BLACK];
    kingZones[WHITE] = KingAttacks[pos->kingSq[WHITE]];
    kingZones[BLACK] = KingAttacks[pos->kingSq[BLACK]];
    pawns[WHITE] = evalPawns(WHITE, *pos, scratch, entry, occupancy);
    pawns[BLACK] = evalPawns(BLACK, *pos, scratch, entry, occupancy);
    for (Color c : {WHITE, BLACK}) knights[c] = evalKnights(c, *pos, scratch, entry, occupancy, kingZones);
    for (Color c : {WHITE, BLACK}) bishops[c] = evalBishops(c, *pos, scratch, entry, occupancy, kingZones);
    for (Color c : {WHITE, BLACK}) rooks[c] = evalRooks(c, *pos, scratch, entry, occupancy, kingZones);
    for (Color c : {WHITE, BLACK}) queens[c] = evalQueens(c, *pos, scratch, entry, occupancy, kingZones);
  }

  ScorePair pawns[2], knights[2], bishops[2], rooks[2], queens[2];
};

inline bool operator==(ScorePair a, ScorePair b) { return a.mid == b.mid && a.end == b.end; }

inline void PrintTo(ScorePair p, std::ostream* os) { *os << "{" << p.mid << ", " << p.end << "}"; }

// One position evaluated plainly and with a trace, and the trace summed up
// again: the three values must be equal.
struct TraceCheck {
  int evaluated;
  int traced;
  int recomputed;
};

inline TraceCheck checkTrace(const Position& pos, PawnTable& table) {
  EvalScratch scratch{};
  EvalTrace trace;
  const int evaluated = evaluate(scratch, pos, table);
  const int traced = evaluate(scratch, pos, table, trace);
  return {evaluated, traced, tracedEvaluation(trace)};
}

// Every weight drawn from -range..range, so that no term hides behind a zero
// default; the king-danger numbers come out above 100 often enough.
inline std::vector<int32_t> randomWeights(uint32_t seed, int range) {
  std::vector<int32_t> weights(WEIGHT_COUNT);
  uint32_t x = seed;
  for (int32_t& w : weights) {
    x = x * 1664525u + 1013904223u;
    w = int32_t((x >> 8) % uint32_t(2 * range + 1)) - range;
  }
  return weights;
}
