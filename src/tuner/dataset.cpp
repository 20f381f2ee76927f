#include "tuner/dataset.h"

#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "board/platform.h"

// Each line is a result character, a separator and the FEN text. The FEN is
// not checked here: a worker finds a bad one when it sets the position up.
bool loadTuningPositions(std::vector<TuningPosition>& positions) {
  positions.clear();
  std::ifstream file("positions.fen");
  std::set<std::string> seen;
  std::string line;
  while (std::getline(file, line)) {
    double result;
    switch (line.empty() ? '\0' : line[0]) {
      case '1': result = 1.0; break;
      case '0': result = 0.0; break;
      case '=': result = 0.5; break;
      default:
        printLine("invalid string: " + line);
        return false;
    }

    std::string fen = line.size() > 2 ? line.substr(2) : std::string();
    if (fen.size() >= sizeof(TuningPosition::fen)) {
      printLine("invalid length: " + std::to_string(fen.size()));
      return false;
    }
    if (!seen.insert(fen).second) continue;

    TuningPosition entry{};
    entry.result = result;
    std::memcpy(entry.fen, fen.data(), fen.size());
    positions.push_back(entry);
  }
  return true;
}
