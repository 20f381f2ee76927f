#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tuner/dataset.h"

// Where tests and microbenchmarks find the files kept beside the checkout.
// The shared directory is $TAVRIK_SHARED_DIR, else ../shared from the
// checkout root; it holds data/ and syzygy/.
std::string sharedDir();

// The Syzygy tables: $TAVRIK_SYZYGY_DIR, else syzygy/ in the shared directory.
std::string syzygyDir();

// The packed training positions, data/positions-train.fen.gz in the shared
// directory.
std::string trainingFile();

// The first count lines of the training file, unpacked by gunzip and read by
// the tuner's loader; empty when the file is absent or does not read.
std::vector<TuningPosition> loadTrainingSample(size_t count);
