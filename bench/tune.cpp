#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "support/shared_files.h"
#include "tuner/tuner.h"
#include "uci/startup.h"

// One error pass of the tuner over a million labelled game positions, and
// the same work on one thread split into its FEN set-up and its evaluation.
// An epoch costs one pass plus one or two per weight.

namespace {

constexpr size_t POSITION_COUNT = 1000000;
constexpr size_t SINGLE_THREAD_COUNT = 100000;
constexpr double K = 1.0;

// The first POSITION_COUNT lines of the training file, as the records the
// tuner shares out; empty when the file is absent.
const std::vector<TuningPosition>& trainingPositions() {
  static const std::vector<TuningPosition> positions = loadTrainingSample(POSITION_COUNT);
  return positions;
}

// The training positions with the engine's tables built, or null after
// marking the benchmark skipped when the data file is absent.
const std::vector<TuningPosition>* positionsOrSkip(benchmark::State& state) {
  initEngineTables();
  const std::vector<TuningPosition>& positions = trainingPositions();
  if (positions.empty()) {
    state.SkipWithError("training positions not found");
    return nullptr;
  }
  return &positions;
}

void BM_TotalError(benchmark::State& state) {
  const std::vector<TuningPosition>* loaded = positionsOrSkip(state);
  if (!loaded) return;
  const std::vector<TuningPosition>& positions = *loaded;
  TuneDriver driver;
  driver.positions = positions;
  startTuneWorkers(driver);
  double seconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    std::optional<double> error = totalError(driver, K);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(error);
  }
  stopTuneWorkers(driver);

  const double perPass = seconds / double(state.iterations());
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(positions.size() / TUNE_WORKERS * TUNE_WORKERS));
  state.counters["epoch_s_min"] = perPass * (1 + WEIGHT_COUNT);
  state.counters["epoch_s_max"] = perPass * (1 + 2 * WEIGHT_COUNT);
}
BENCHMARK(BM_TotalError)->Unit(benchmark::kMillisecond)->UseRealTime();

// What one worker does per position, on one thread: set-up alone, then
// set-up, evaluation and the squared logistic error.
void BM_SetFenOneThread(benchmark::State& state) {
  const std::vector<TuningPosition>* loaded = positionsOrSkip(state);
  if (!loaded) return;
  const std::vector<TuningPosition>& positions = *loaded;
  auto position = std::make_unique<Position>();
  std::string fen;
  for (auto _ : state) {
    for (size_t i = 0; i < SINGLE_THREAD_COUNT; ++i) {
      fen.assign(positions[i].fen);
      benchmark::DoNotOptimize(setFen(*position, fen));
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(SINGLE_THREAD_COUNT));
}
BENCHMARK(BM_SetFenOneThread)->Unit(benchmark::kMillisecond);

void BM_SetFenEvaluateOneThread(benchmark::State& state) {
  const std::vector<TuningPosition>* loaded = positionsOrSkip(state);
  if (!loaded) return;
  const std::vector<TuningPosition>& positions = *loaded;
  auto position = std::make_unique<Position>();
  auto pawnTable = std::make_unique<PawnTable>();
  EvalScratch scratch{};
  std::string fen;
  for (auto _ : state) {
    double sum = 0;
    for (size_t i = 0; i < SINGLE_THREAD_COUNT; ++i) {
      fen.assign(positions[i].fen);
      setFen(*position, fen);
      int e = evaluate(scratch, *position, *pawnTable);
      double s = position->stm == WHITE ? e : -e;
      double sigma = 1.0 / (1.0 + std::pow(10.0, K * s / -400.0));
      sum += (positions[i].result - sigma) * (positions[i].result - sigma);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(SINGLE_THREAD_COUNT));
}
BENCHMARK(BM_SetFenEvaluateOneThread)->Unit(benchmark::kMillisecond);

}  // namespace
