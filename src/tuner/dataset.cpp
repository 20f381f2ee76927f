#include "tuner/dataset.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <numeric>
#include <string>
#include <string_view>

#include "board/platform.h"

namespace {

// Keeps the first of the positions that share a FEN text, in their order.
// Sorting indices costs no copy of the texts, which matters for a million
// positions.
void dropRepeatedFens(std::vector<TuningPosition>& positions) {
  std::vector<uint32_t> order(positions.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return std::strcmp(positions[a].fen, positions[b].fen) < 0; });
  std::vector<bool> repeated(positions.size());
  for (size_t i = 1; i < order.size(); ++i)
    if (std::strcmp(positions[order[i - 1]].fen, positions[order[i]].fen) == 0) repeated[order[i]] = true;
  size_t kept = 0;
  for (size_t i = 0; i < positions.size(); ++i)
    if (!repeated[i]) positions[kept++] = positions[i];
  positions.resize(kept);
}

// A game id: decimal digits below NO_GAME, ended by the text's end or a
// space.
bool readGame(const char* text, uint32_t& game) {
  uint64_t value = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9' && value < NO_GAME; ++p) value = value * 10 + uint64_t(*p - '0');
  if (p == text || value >= NO_GAME || (*p != '\0' && *p != ' ')) return false;
  game = uint32_t(value);
  return true;
}

// The search score after a game id: a whole number within SCORE_LIMIT that
// fills the text, or NO_SCORE.
int32_t readScore(std::string_view text) {
  int32_t score = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), score);
  if (error != std::errc() || end != text.data() + text.size() || score < -SCORE_LIMIT || score > SCORE_LIMIT)
    return NO_SCORE;
  return score;
}

}  // namespace

// The FEN is not checked here: a worker finds a bad one when it sets the
// position up.
bool loadTuningPositions(std::istream& in, std::vector<TuningPosition>& positions, size_t maxLines) {
  positions.clear();
  std::string line;
  for (size_t read = 0; read < maxLines && std::getline(in, line); ++read) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    double result;
    switch (line.empty() ? '\0' : line[0]) {
      case '1': result = 1.0; break;
      case '0': result = 0.0; break;
      case '=': result = 0.5; break;
      default: printLine("invalid string: " + line); return false;
    }

    TuningPosition entry{};
    size_t fenEnd = line.size();
    const size_t tag = line.find(" # ", 2);
    if (tag != std::string::npos) {
      fenEnd = tag;
      if (!readGame(line.c_str() + tag + 3, entry.game)) {
        printLine("invalid string: " + line);
        return false;
      }
      const size_t after = line.find(' ', tag + 3);
      if (after != std::string::npos) entry.score = readScore(std::string_view(line).substr(after + 1));
    }
    const size_t fenLength = fenEnd > 2 ? fenEnd - 2 : 0;
    if (fenLength >= sizeof(TuningPosition::fen)) {
      printLine("invalid length: " + std::to_string(fenLength));
      return false;
    }
    entry.result = result;
    std::memcpy(entry.fen, line.data() + fenEnd - fenLength, fenLength);
    positions.push_back(entry);
  }
  dropRepeatedFens(positions);
  return true;
}

bool loadTuningPositions(std::vector<TuningPosition>& positions) {
  positions.clear();
  std::ifstream file("positions.fen");
  if (!file) {
    printLine("info string positions.fen cannot be read: nothing is tuned");
    return false;
  }
  return loadTuningPositions(file, positions);
}
