// Syzygy table files: the first byte picks a material, the second the kind
// of table and whether the file is large, the rest is the file, padded with
// zeros to a size the prober takes, beyond 1 MiB for a large one. The
// check must say the same as the engine, which loads a file it accepts and
// leaves out one it refuses; then positions of the material are probed,
// and every answer must be a result or a legal move, without a crash. A
// distance file comes with a win/draw/loss file of constant results so that
// the prober reads it.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "board/movegen.h"
#include "board/position.h"
#include "fuzz_support.h"
#include "tablebase/table_check.h"
#include "tablebase/tablebase.h"

namespace {

// A material and its pieces in an order the prober takes: white upper case,
// black lower case, the leading group first.
struct Material {
  const char* name;
  const char* order;
};

constexpr Material Materials[] = {
    {"KQvK", "KkQ"},   {"KRvK", "KkR"},   {"KPvK", "PKk"},   {"KBNvK", "KBNk"}, {"KQQvK", "KkQQ"}, {"KRvKR", "KkRr"},
    {"KQvKR", "KQkr"}, {"KRvKP", "pKRk"}, {"KPvKP", "PpKk"}, {"KPPvK", "PPKk"}, {"KNPvK", "PKNk"}, {"KBvKN", "KBkn"},
};
constexpr size_t MATERIAL_COUNT = sizeof(Materials) / sizeof(Materials[0]);
constexpr int POSITIONS_PROBED = 12;
constexpr uint64_t SIZE_STEP = 64;
constexpr uint64_t SIZE_REST = 16;
// A large file: as far beyond 1 MiB as a real table of five pieces, whose
// offsets may point anywhere in the file.
constexpr uint64_t LARGE_SIZE = (uint64_t(1) << 20) + SIZE_STEP * 4 + SIZE_REST;

int pieceCode(char letter) {
  const char* found = std::strchr("PNBRQK", letter & ~0x20);
  return int(found - "PNBRQK") + 1 + ((letter & 0x20) ? 8 : 0);
}

bool hasPawns(const Material& m) { return std::strchr(m.name, 'P') != nullptr; }

// A win/draw/loss file whose every table holds one value: a win for the
// first side to move, a loss for the second.
std::string constantWinDrawLossFile(const Material& m) {
  std::string file = {'\x71', '\xe8', '\x23', '\x5d', '\x01'};
  const bool pawns = hasPawns(m);
  const bool bothPawns = pawns && std::strchr(m.order, 'P') && std::strchr(m.order, 'p');
  for (int table = 0; table < (pawns ? 4 : 1); ++table) {
    // The leading group comes first in the index, the other side's pawns next.
    file += '\0';
    if (bothPawns) file += char(0x11);
    for (const char* p = m.order; *p; ++p) file += char(pieceCode(*p) * 0x11);
  }
  if (file.size() & 1) file += '\0';
  for (int table = 0; table < (pawns ? 4 : 1); ++table) file += std::string("\x80\x04\x80\x00", 4);
  file.resize((file.size() + SIZE_STEP - 1) / SIZE_STEP * SIZE_STEP + SIZE_REST, '\0');
  return file;
}

uint64_t nextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// A legal position of the material, its squares drawn from state.
bool randomPosition(const Material& m, uint64_t& state, Position& pos) {
  char board[64];
  std::memset(board, 0, sizeof board);
  for (const char* p = m.order; *p; ++p) {
    int square;
    do square = int(nextRandom(state) % 64);
    while (board[square] || ((*p == 'P' || *p == 'p') && (square < 8 || square >= 56)));
    board[square] = *p;
  }
  std::string fen;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const char piece = board[rank * 8 + file];
      if (!piece) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += piece;
    }
    if (empty) fen += char('0' + empty);
    if (rank) fen += '/';
  }
  fen += (nextRandom(state) & 1) ? " w - - 0 1" : " b - - 0 1";
  return setFen(pos, fen) && !isSquareAttacked(pos, pos.kingSq[pos.stm ^ 1], pos.stm);
}

bool legalMove(Position& pos, Move m) {
  MoveList list;
  list.count = 0;
  generateAll(pos, list);
  for (uint64_t i = 0; i < list.count; ++i) {
    if (list.entries[i].move != m || !makeMove(pos, m)) continue;
    unmakeMove(pos);
    return true;
  }
  return false;
}

const std::filesystem::path& tableDirectory() {
  static const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("tavrik-fuzz-table-" + std::to_string(::getpid()));
  return directory;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) fuzzFailure("could not write " + path.string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const Material& m = Materials[data[0] % MATERIAL_COUNT];
  const bool wdl = (data[1] & 1) == 0;
  const bool large = (data[1] & 2) != 0;
  std::string file(reinterpret_cast<const char*>(data + 2), size - 2);
  file.resize(file.size() <= SIZE_REST ? SIZE_STEP + SIZE_REST
                                       : (file.size() - SIZE_REST + SIZE_STEP - 1) / SIZE_STEP * SIZE_STEP + SIZE_REST,
              '\0');
  if (large && file.size() < LARGE_SIZE) file.resize(LARGE_SIZE, '\0');
  const bool accepted = tableFileReadable(m.name, wdl ? TableKind::WinDrawLoss : TableKind::DistanceToZero,
                                          reinterpret_cast<const uint8_t*>(file.data()), file.size());

  const std::filesystem::path& directory = tableDirectory();
  std::filesystem::create_directories(directory);
  const std::string base = (directory / m.name).string();
  writeFile(base + ".rtbw", wdl ? file : constantWinDrawLossFile(m));
  if (!wdl) writeFile(base + ".rtbz", file);
  tbInit("");
  tbInit(directory.string());
  const int pieces = int(std::strlen(m.order));
  fuzzCheck(tbLargest() == ((wdl && !accepted) ? 0 : pieces), "the engine loaded other tables than the check said");

  static auto pos = std::make_unique<Position>();
  uint64_t state = 0;
  for (size_t i = 0; i < size; ++i) state = state * 31 + data[i];
  for (int probed = 0; probed < POSITIONS_PROBED; ++probed) {
    if (!randomPosition(m, state, *pos)) continue;
    const int result = tbProbeWdl(*pos);
    fuzzCheck(result == TB_FAILED || (result >= -2 && result <= 2), "a result out of range");
    if (wdl) continue;
    const Move best = tbProbeRoot(*pos);
    fuzzCheck(best == MOVE_NONE || legalMove(*pos, best), "the root move is not legal");
    TableRootMove moves[MAX_MOVES];
    const int count = tbRootMoves(*pos, moves);
    fuzzCheck(count == 0 || moves[0].move == best, "the root moves do not start with the root move");
    for (int i = 0; i < count; ++i) {
      fuzzCheck(legalMove(*pos, moves[i].move), "a root move judged is not legal");
      fuzzCheck(moves[i].result >= -2 && moves[i].result <= 2, "a root move's result out of range");
    }
  }
  // Nothing of the input stays behind, since the fuzzer ends without a
  // clean-up: unloading removes the engine's links, then the files go.
  tbInit("");
  std::filesystem::remove_all(directory);
  return 0;
}
