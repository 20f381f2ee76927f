// Speed of the board core: perft rates, make+unmake and each generator.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "uci/perft.h"
#include "uci/startup.h"

namespace {

// Named because it is used twice, as a sample position and as the root of its own perft benchmark.
constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// Middlegame and endgame positions for the per-call figures; the evasion
// benchmark uses the ones with the side to move in check.
constexpr const char* SamplePositions[] = {
    START_FEN,
    KIWIPETE,
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqkb1r/pppp1Qpp/2n2n2/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4",
    "4k3/8/8/8/1b6/8/8/4K2R w K - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "3r2k1/pp3ppp/8/8/8/5n2/PP3P1P/2R1R1K1 w - - 0 1",
};

// The tables are built here, before the FEN is read, so a benchmark run alone by a filter needs no
// earlier one.
std::unique_ptr<Position> positionOf(const char* fen) {
  initEngineTables();
  auto pos = std::make_unique<Position>();
  setFen(*pos, fen);
  return pos;
}

// With checkedOnly, five of the ten samples remain.
std::vector<std::unique_ptr<Position>> samplePositions(bool checkedOnly) {
  std::vector<std::unique_ptr<Position>> positions;
  for (const char* fen : SamplePositions) {
    auto pos = positionOf(fen);
    if (!checkedOnly || inCheck(*pos)) positions.push_back(std::move(pos));
  }
  return positions;
}

// The node sum feeds the counters after the loop, which keeps the perft calls from being optimised
// away.
void runPerft(benchmark::State& state, const char* fen) {
  auto pos = positionOf(fen);
  const int depth = int(state.range(0));
  uint64_t nodes = 0;
  for (auto _ : state) nodes += perft(*pos, depth);
  // Rate over the whole timed run, whereas "nodes" is per iteration: 300 nodes over 3 iterations
  // report 100.
  state.counters["Mnps"] = benchmark::Counter(double(nodes) / 1e6, benchmark::Counter::kIsRate);
  state.counters["nodes"] = double(nodes / state.iterations());
}

void BM_PerftStart(benchmark::State& state) { runPerft(state, START_FEN); }
void BM_PerftKiwipete(benchmark::State& state) { runPerft(state, KIWIPETE); }

// One make+unmake pair per legal move of the sample positions.
void BM_MakeUnmake(benchmark::State& state) {
  auto positions = samplePositions(false);
  std::vector<std::vector<Move>> moves;
  for (auto& pos : positions) {
    MoveList list;
    generateAll(*pos, list);
    // Added even if no legal move follows, as in the two checkmates, so that moves[p] stays paired
    // with positions[p].
    moves.emplace_back();
    // The generator may list illegal moves; makeMove refuses those, and only an accepted move is
    // taken back.
    for (uint64_t i = 0; i < list.count; ++i)
      if (makeMove(*pos, list.entries[i].move)) {
        unmakeMove(*pos);
        moves.back().push_back(list.entries[i].move);
      }
  }
  uint64_t calls = 0;
  for (auto _ : state) {
    for (size_t p = 0; p < positions.size(); ++p) {
      for (Move m : moves[p]) {
        benchmark::DoNotOptimize(makeMove(*positions[p], m));
        // Every move in the list belongs to the same position, so each must be undone before the
        // next is made.
        unmakeMove(*positions[p]);
      }
      calls += moves[p].size();
    }
  }
  // The inverted rate is seconds per call, printed with an SI prefix: 20 million pairs in one
  // second give 50n.
  state.counters["ns/call"] =
      benchmark::Counter(double(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The generator is a template argument, fixed at compile time, so the timing need not include a
// call through a run-time pointer.
template <void (*Generate)(const Position&, MoveList&)>
void runGenerator(benchmark::State& state, bool checkedOnly) {
  auto positions = samplePositions(checkedOnly);
  MoveList list;
  uint64_t calls = 0;
  for (auto _ : state) {
    for (auto& pos : positions) {
      Generate(*pos, list);
      benchmark::DoNotOptimize(list.count);
    }
    calls += positions.size();
  }
  state.counters["ns/call"] =
      benchmark::Counter(double(calls), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GenerateAll(benchmark::State& state) { runGenerator<generateAll>(state, false); }
void BM_GenerateCaptures(benchmark::State& state) { runGenerator<generateCaptures>(state, false); }
void BM_GenerateEvasions(benchmark::State& state) { runGenerator<generateEvasions>(state, true); }

}  // namespace

// The argument is the perft depth that runPerft reads from state.range(0).
BENCHMARK(BM_PerftStart)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PerftKiwipete)->Arg(5)->Unit(benchmark::kMillisecond);
// One iteration here and below is a pass over all the samples, so the cost of one call is in
// "ns/call", not in the time column.
BENCHMARK(BM_MakeUnmake);
BENCHMARK(BM_GenerateAll);
BENCHMARK(BM_GenerateCaptures);
BENCHMARK(BM_GenerateEvasions);
