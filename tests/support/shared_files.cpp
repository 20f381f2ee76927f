/*
 * Finds the shared test files and unpacks only as much of the training file as a caller asks for.
 * The other paths build on sharedDir, so one variable moves them together unless the tables have
 * their own.
 */
#include "support/shared_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

std::string environmentOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  // A variable set to empty text counts as unset.
  return value && *value ? value : fallback;
}

}  // namespace

std::string sharedDir() { return environmentOr("TAVRIK_SHARED_DIR", TAVRIK_SOURCE_DIR "/../shared"); }

std::string syzygyDir() { return environmentOr("TAVRIK_SYZYGY_DIR", sharedDir() + "/syzygy"); }

std::string trainingFile() { return sharedDir() + "/data/positions-train.fen.gz"; }

std::vector<TuningPosition> loadTrainingSample(size_t count) {
  std::vector<TuningPosition> positions;
  const std::string path = trainingFile();
  if (!std::filesystem::exists(path)) return positions;
  FILE* pipe = popen(("gunzip -c '" + path + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return positions;
  std::string text;
  char buffer[1 << 16];
  size_t lines = 0;
  // The count is tested before each read, so unpacking stops early; text may still run past count
  // lines within the last chunk.
  for (size_t n; lines < count && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    text.append(buffer, n);
    lines += size_t(std::count(buffer, buffer + n, '\n'));
  }
  pclose(pipe);
  std::istringstream in(std::move(text));
  if (!loadTuningPositions(in, positions, count)) positions.clear();
  return positions;
}
