#include "tuner/tuner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <random>
#include <sstream>

#include "board/platform.h"
#include "eval/tables.h"

// Sleeps until a share arrives, then sets every position of it up and sums
// the squared difference between its result and the logistic of its White
// score. A FEN that does not set up ends the share and marks it failed; a
// stop ends it too, and the driver then drops the whole pass.
static void tuneWorkerLoop(TuneWorker& worker) {
  std::string fen;
  for (;;) {
    std::unique_lock<std::mutex> lock(worker.mutex);
    worker.wakeup.wait(lock, [&] { return !worker.share.empty() || worker.quit; });
    if (worker.quit) return;
    const double K = worker.K;
    lock.unlock();

    double sum = 0;
    bool failed = false;
    for (size_t i = 0; i < worker.share.size(); ++i) {
      if (i % TUNE_STOP_POLL == 0 && worker.stop && *worker.stop && (*worker.stop)()) break;
      const TuningPosition& entry = worker.share[i];
      fen.assign(entry.fen);
      if (!setFen(worker.position, fen)) {
        failed = true;
        break;
      }
      int e = evaluate(worker.scratch, worker.position, *worker.pawnTable);
      double s = worker.position.stm == WHITE ? e : -e;
      double sigma = 1.0 / (1.0 + std::pow(10.0, K * s / -400.0));
      sum += (entry.result - sigma) * (entry.result - sigma);
    }

    lock.lock();
    worker.error = sum / double(worker.share.size());
    worker.failed = failed;
    worker.done = true;
    worker.share.clear();
    lock.unlock();
    worker.finished.notify_one();
  }
}

void startTuneWorkers(TuneDriver& driver) {
  for (int i = 0; i < TUNE_WORKERS; ++i) {
    driver.workers.push_back(std::make_unique<TuneWorker>());
    driver.workers.back()->stop = &driver.stop;
    driver.threads.emplace_back(tuneWorkerLoop, std::ref(*driver.workers.back()));
  }
}

void stopTuneWorkers(TuneDriver& driver) {
  for (auto& worker : driver.workers) {
    {
      std::lock_guard<std::mutex> lock(worker->mutex);
      worker->quit = true;
    }
    worker->wakeup.notify_one();
  }
  for (std::thread& thread : driver.threads) thread.join();
  driver.threads.clear();
  driver.workers.clear();
}

// Worker i takes positions [i * per, (i + 1) * per); the last count mod
// TUNE_WORKERS positions are left out, so every share has the same length
// and the mean of the shares' errors is the error of the positions used.
std::optional<double> totalError(TuneDriver& driver, double K) {
  if (driver.stop && driver.stop()) return std::nullopt;
  const size_t per = driver.positions.size() / TUNE_WORKERS;
  for (int i = 0; i < TUNE_WORKERS; ++i) {
    TuneWorker& worker = *driver.workers[i];
    auto first = driver.positions.begin() + std::ptrdiff_t(i * per);
    {
      std::lock_guard<std::mutex> lock(worker.mutex);
      worker.K = K;
      worker.error = 0;
      worker.failed = false;
      worker.share.assign(first, first + std::ptrdiff_t(per));
      if (per > 0) worker.done = false;
    }
    worker.wakeup.notify_one();
  }

  double sum = 0;
  bool failed = false;
  for (auto& worker : driver.workers) {
    std::unique_lock<std::mutex> lock(worker->mutex);
    worker->finished.wait(lock, [&] { return worker->done; });
    sum += worker->error;
    failed |= worker->failed;
  }
  if (failed || (driver.stop && driver.stop())) return std::nullopt;
  return sum / TUNE_WORKERS;
}

// Nested grid search for the logistic scale: -10 to 10 in steps of 1, then
// each pass a band of one earlier step either side of the best value in
// steps a tenth as large. Ties move K to the later value. The best value is
// kept apart from the band's start: a band's grid, added up step by step,
// can miss the best value by a rounding, and then every point of the band
// lies above the best error and the best value stays. The result is the best
// value less the last step, the start of the band that would come next.
std::optional<double> fitLogisticScale(const std::function<std::optional<double>(double)>& errorAt) {
  double best = -10;
  std::optional<double> E = errorAt(best);
  if (!E) return std::nullopt;
  double from = best;
  double step = 1;
  double upper = 10;
  for (int pass = 0; pass < 10; ++pass) {
    for (double k = from - step; k < upper;) {
      k += step;
      std::optional<double> e = errorAt(k);
      if (!e) return std::nullopt;
      if (*e <= *E) {
        E = e;
        best = k;
      }
    }
    char line[64];
    std::snprintf(line, sizeof line, "K = %f E = %f", best, *E);
    printLine(line);
    upper = best + step;
    from = best - step;
    step /= 10;
  }
  return from;
}

void runTuning(TuneDriver& driver) {
  resizeWeights(0);
  resizeWeights(WEIGHT_COUNT);
  std::vector<int32_t> best = Weights;
  if (!loadTuningPositions(driver.positions)) return;
  if (driver.positions.size() < TUNE_WORKERS) {
    printLine("info string positions.fen has too few positions (" + std::to_string(driver.positions.size()) +
              "; the tuning needs " + std::to_string(TUNE_WORKERS) + "): nothing is tuned");
    return;
  }
  buildEvalTables(best);

  printLine("calculate optimal K:");
  std::optional<double> K = fitLogisticScale([&](double k) { return totalError(driver, k); });
  if (!K) return;

  for (int epoch = 1;; ++epoch) {
    printLine("epoch " + std::to_string(epoch));
    // Reseeded every epoch: the shuffle only decides which positions fall in
    // the remainder that totalError leaves out.
    std::mt19937 generator(5489);
    std::shuffle(driver.positions.begin(), driver.positions.end(), generator);
    std::optional<std::vector<int32_t>> improved = tuneEpoch(driver, *K, best, epoch);
    if (!improved || improved->empty()) return;
    best = std::move(*improved);
    writeWeights(best, "tavrik.txt_" + std::to_string(epoch));
  }
}

std::optional<std::vector<int32_t>> tuneEpoch(TuneDriver& driver, double K, const std::vector<int32_t>& weights,
                                              int epoch) {
  std::vector<int32_t> current = weights;
  buildEvalTables(current);
  std::optional<double> startError = totalError(driver, K);
  if (!startError) return std::nullopt;
  const uint32_t startTime = nowMs();
  double bestError = *startError;
  bool improved = false;

  // trial equals current except, while it is tried, at index i.
  std::vector<int32_t> trial = current;
  const int first = std::max(driver.range.first, 0);
  const int end = std::min(driver.range.end, int(current.size()));
  for (int i = first; i < end; ++i) {
    for (int delta : {1, -1}) {
      trial[i] = current[i] + delta;
      buildEvalTables(trial);
      std::optional<double> e = totalError(driver, K);
      if (!e) return std::nullopt;
      if (*e < bestError) {
        current[i] = trial[i];
        printTuneProgress(*startError, *e, (nowMs() - startTime) / 1000, i, epoch, trial[i]);
        writeWeights(current, "weights.txt");
        bestError = *e;
        improved = true;
        break;
      }
    }
    trial[i] = current[i];
  }
  if (!improved) return std::vector<int32_t>();
  return current;
}

// Elapsed time, error, relative change in percent, epoch and the weight just
// changed. The fill stays '0' for the error field, which is padded on the
// right; each line is built in a fresh stream, so no setting carries over.
void printTuneProgress(double startError, double newError, uint32_t seconds, int index, int epoch, int32_t value) {
  std::ostringstream line;
  line << std::setfill('0') << std::setw(2) << seconds / 3600 << ":" << std::setw(2) << seconds / 60 % 60 << ":"
       << std::setw(2) << seconds % 60 << " ";
  line << "      " << std::left << std::setw(8) << newError;
  line << " " << (newError - startError) * 100 / startError << " % ";
  line << "[" << epoch << "] " << paramNameOf(index) << " = " << value << "          \r";
  printRaw(line.str());
}

std::string paramNameOf(int index) {
  for (const WeightParam& param : WeightParams) {
    if (index >= param.offset && index < param.offset + param.count)
      return std::string(param.name) + "[" + std::to_string(index - param.offset + 1) + "]";
  }
  return "unknown";
}

void runTune(TuneRange range, TuneStop stop) {
  TuneDriver driver;
  driver.range = range;
  driver.stop = std::move(stop);
  startTuneWorkers(driver);
  runTuning(driver);
  stopTuneWorkers(driver);
  if (driver.stop && driver.stop()) printLine("info string tune stopped");
  // The engine goes on playing with its own weights; the result is in
  // weights.txt.
  loadDefaultWeights();
  buildEvalTables(Weights);
}
