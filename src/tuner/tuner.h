#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/weights.h"
#include "tuner/dataset.h"

// The "tune" command fits every evaluation weight to game results: a logistic
// scale K first, then coordinate descent over the weights, one unit up or
// down at a time, keeping any change that lowers the mean squared error.

constexpr int TUNE_WORKERS = 12;

// True once the tuning must end (stop or quit came). The driver asks before
// every error pass and each worker every TUNE_STOP_POLL positions of its
// share, so the tuning ends within moments even on millions of positions.
using TuneStop = std::function<bool()>;
constexpr size_t TUNE_STOP_POLL = 1024;

// One error-pass thread with its own board, pawn cache and evaluation
// scratch. The mutex guards share, K, error, done, failed and quit; the
// driver reads error only after seeing done set after its own hand-over.
struct TuneWorker {
  bool quit = false;
  std::mutex mutex;
  std::condition_variable wakeup;     // a share was handed over, or quit was set
  std::condition_variable finished;   // done was set
  std::vector<TuningPosition> share;  // empty while idle
  Position position{};
  std::unique_ptr<PawnTable> pawnTable = std::make_unique<PawnTable>();  // all slots empty
  EvalScratch scratch{};
  double K = 0;
  double error = 0;  // mean squared error of the last finished share
  bool done = true;
  bool failed = false;             // a FEN of the last share did not set up
  const TuneStop* stop = nullptr;  // the driver's, set before the thread starts
};

// The weights an epoch tries, [first, end): every weight in a real run.
struct TuneRange {
  int first = 0;
  int end = WEIGHT_COUNT;
};

struct TuneDriver {
  std::vector<std::unique_ptr<TuneWorker>> workers;
  std::vector<std::thread> threads;
  std::vector<TuningPosition> positions;
  TuneRange range;
  TuneStop stop;  // empty: the tuning runs to its end
};

// Runs the whole tuning on positions.fen, writing weights.txt as it improves
// and the weights of every improving epoch n to tavrik.txt_n. A stop drops
// the error pass under way and ends the run with "info string tune
// stopped"; files are written only between passes, so each one is whole.
// The engine's default weights are installed again when it returns.
void runTune(TuneRange range = {}, TuneStop stop = {});

void startTuneWorkers(TuneDriver& driver);
// Sets quit on every worker, wakes it and joins its thread.
void stopTuneWorkers(TuneDriver& driver);

// Mean squared error of the installed evaluation tables over the first
// TUNE_WORKERS * (count / TUNE_WORKERS) positions; 0 with fewer positions
// than workers. Empty when a FEN did not set up (setFen has reported it) or
// the tuning must stop.
std::optional<double> totalError(TuneDriver& driver, double K);

// Fits the logistic scale K by a nested grid search over the given error,
// printing "K = ... E = ..." after each of its ten passes. Empty when the
// error could not be computed.
std::optional<double> fitLogisticScale(const std::function<std::optional<double>(double)>& errorAt);

// Loads the data, fits K and runs epochs until one improves nothing, a FEN
// does not set up or the tuning must stop. A file that does not open, or
// holds fewer positions than there are workers (every error would be 0),
// is reported and tunes nothing.
void runTuning(TuneDriver& driver);

// Tries every weight of the range one unit up, then down, keeping a change
// only for a strictly lower error. Returns the improved weights, an empty
// vector when nothing improved, or nothing when a FEN did not set up.
std::optional<std::vector<int32_t>> tuneEpoch(TuneDriver& driver, double K, const std::vector<int32_t>& weights,
                                              int epoch);

// One progress line ending in a carriage return, so the next one overwrites it.
void printTuneProgress(double startError, double newError, uint32_t seconds, int index, int epoch, int32_t value);

// "Mid_Pawn[10]" for weight 9: the parameter name and the 1-based place in
// it; "unknown" outside the weight vector.
std::string paramNameOf(int index);
