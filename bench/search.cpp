// Speed of the search: fixed-depth searches from fresh tables, and the
// transposition table's probe and store on a table larger than the caches.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "board/attacks.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/searcher.h"
#include "search/tt.h"
#include "uci/startup.h"

namespace {

constexpr const char* SearchPositions[] = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

// Each iteration searches every position by iterative deepening with the full
// window, from an empty table and empty histories, so the node count is the
// same every time.
void BM_SearchFixedDepth(benchmark::State& state) {
  initEngineTables();
  const int depth = int(state.range(0));
  auto s = std::make_unique<Searcher>();
  s->tbProbeDepth = 1;
  if (!allocateClusters(TT_BENCH_CLUSTERS)) {
    state.SkipWithError("no table");
    return;
  }
  uint64_t nodes = 0;
  for (auto _ : state) {
    nodes = 0;
    for (const char* fen : SearchPositions) {
      state.PauseTiming();
      clear(1);
      clearHistory(*s);
      clearKillers(*s);
      std::memset(s->counterMoveHistory, 0, sizeof s->counterMoveHistory);
      std::memset(s->followUpHistory, 0, sizeof s->followUpHistory);
      setFen(s->position, fen);
      s->nodes = 0;
      state.ResumeTiming();
      for (int d = 1; d <= depth; ++d) {
        s->rootDepth = d;
        benchmark::DoNotOptimize(search(*s, -MATE_SCORE, MATE_SCORE, d, 0, AFTER_MOVE, AT_ROOT, MOVE_NONE));
      }
      nodes += s->nodes.load();
    }
  }
  state.counters["nodes"] = double(nodes);
  state.counters["knps"] =
      benchmark::Counter(double(nodes) * double(state.iterations()) / 1e3, benchmark::Counter::kIsRate);
}

// One probe and one store per step on the 128 MB start-up table, with keys
// spread over all of it.
void BM_ProbeStore(benchmark::State& state) {
  if (!allocateClusters(TT_STARTUP_CLUSTERS)) {
    state.SkipWithError("no table");
    return;
  }
  uint64_t key = 0x9d39247e33776d41ULL;
  TTHit hit;
  uint64_t hits = 0;
  for (auto _ : state) {
    key = key * 6364136223846793005ULL + 1442695040888963407ULL;
    hits += probe(key >> 8, 3, hit);
    store(Move(key & 0xfff), int(key >> 50) - 8192, int(key >> 58), 3, BOUND_EXACT, key >> 8);
  }
  benchmark::DoNotOptimize(hits);
  state.counters["ns/step"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_SearchFixedDepth)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProbeStore);
