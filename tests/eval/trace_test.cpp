#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "eval/king.h"
#include "eval/trace.h"
#include "eval_support.h"

namespace {

// Positions that between them reach every term: the lazy exit, heavy king
// attacks, promoted pieces beyond the opening phase, passed pawns blocked,
// free and connected, outposts, rooks and queens on the seventh rank.
const char* const TraceFixtures[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "4k3/8/8/8/8/8/8/3QK3 b - - 0 1",
    "r1b2rk1/pp3ppp/2n1p3/q2pP1NQ/3P4/2PB4/P4PPP/R1B2RK1 b - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/R2Q2K1 w - - 0 1",
    "rnbqkbnr/qppppppp/8/8/8/8/QPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "2r3k1/1P1R1ppp/8/pP1N4/P2n4/6P1/5P1P/6K1 w - - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "8/3k4/2p5/1pPp4/1P1P1K2/8/8/8 w - - 0 1",
    "1r4k1/Q4ppp/8/3N4/8/8/5PPP/6K1 b - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/5PPq/8/PPPPP2P/RNBQKBNR w KQkq - 1 3",
};

class TraceTest : public IsolatedWeights {};

TEST_F(TraceTest, TracedEvaluationEqualsEvaluateOnFixtures) {
  auto table = std::make_unique<PawnTable>();
  for (uint32_t seed : {0u, 1u, 2u, 3u}) {
    buildEvalTables(seed == 0 ? Weights : randomWeights(seed, 80));
    for (const char* fen : TraceFixtures) {
      auto pos = positionFrom(fen);
      const TraceCheck check = checkTrace(*pos, *table);
      EXPECT_EQ(check.traced, check.evaluated) << fen << " seed " << seed;
      EXPECT_EQ(check.recomputed, check.evaluated) << fen << " seed " << seed;
    }
  }
}

// The trace keeps each entry once, with its summed count, and drops entries
// whose counts cancel: the symmetric start position keeps only the pieces
// whose own-view squares differ, and the tempo decides the value.
TEST_F(TraceTest, TraceIsSparse) {
  auto table = std::make_unique<PawnTable>();
  auto pos = positionFrom("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  EvalScratch scratch{};
  EvalTrace trace;
  EXPECT_EQ(evaluate(scratch, *pos, *table, trace), 20);
  for (size_t i = 0; i < trace.entries.size(); ++i) {
    EXPECT_NE(trace.entries[i].count, 0);
    if (i > 0) {
      EXPECT_LT(trace.entries[i - 1].entry, trace.entries[i].entry);
    }
  }
  EXPECT_FALSE(trace.lazy);
  EXPECT_EQ(trace.phase, 64);
}

// A lazy exit records the pieces and nothing of the king danger.
TEST_F(TraceTest, LazyExitRecordsOnlyThePieces) {
  auto table = std::make_unique<PawnTable>();
  auto pos = positionFrom("4k3/8/8/8/8/8/8/3QK3 b - - 0 1");
  EvalScratch scratch{};
  EvalTrace trace;
  const int value = evaluate(scratch, *pos, *table, trace);
  EXPECT_TRUE(trace.lazy);
  EXPECT_EQ(trace.entries.size(), 3u);
  EXPECT_EQ(trace.dangerInputCount[WHITE] + trace.dangerInputCount[BLACK], 0);
  EXPECT_EQ(tracedEvaluation(trace), value);
}

// Under an attack the danger of the attacked king passes 100, and the trace
// gives it from its inputs.
TEST_F(TraceTest, KingDangerComesFromItsInputs) {
  auto table = std::make_unique<PawnTable>();
  auto pos = positionFrom("r1b2rk1/pp3ppp/2n1p3/q2pP1NQ/3P4/2PB4/P4PPP/R1B2RK1 b - - 0 1");
  EvalScratch scratch{};
  EvalTrace trace;
  evaluate(scratch, *pos, *table, trace);
  ASSERT_EQ(trace.dangerInputCount[BLACK], KING_DANGER_INPUTS);
  int danger = trace.dangerBase[BLACK];
  for (const TracedDanger& input : trace.dangerInputs[BLACK]) danger += input.count * *input.weight;
  EXPECT_GT(danger, 100);
}

}  // namespace
