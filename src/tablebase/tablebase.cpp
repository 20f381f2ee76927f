#include "tablebase/tablebase.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <vector>

#include <tbprobe.h>

#include "board/bitops.h"
#include "board/platform.h"
#include "tablebase/table_check.h"

namespace {

// The prober keeps shared decoding state and is not safe for concurrent
// calls, so every call into it goes through this lock.
std::mutex ProbeLock;

// The piece count the engine treats as loaded. It is kept here rather than
// read from the prober because an empty path leaves the prober's own count
// at the old tables; 0 here means no probe is made at all.
std::atomic<int> LoadedLargest{0};

// The cleaned path whose tables are loaded ("" when none are), and the
// directory of links to its sound tables when some were left out; both
// change under ProbeLock.
std::string LoadedPath;
std::filesystem::path LinkDirectory;

// The directories of a path list, without empty elements ("/tables:",
// "::::"), which the prober would read past the end of.
std::vector<std::string> pathDirectories(const std::string& path) {
  std::vector<std::string> directories;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = std::min(path.find(PATH_LIST_SEPARATOR, start), path.size());
    if (end > start) directories.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return directories;
}

// Whether the prober can open the table file: the check reads it mapped, as
// the prober does, so of a large table only the parts it checks are read.
bool soundTable(const std::filesystem::path& file, TableKind kind) {
  MappedFile mapped = mapFile(file);
  const bool sound = mapped.data && tableFileReadable(file.stem().string(), kind, mapped.data, mapped.size);
  unmapFile(mapped);
  return sound;
}

struct TableFiles {
  std::vector<std::filesystem::path> sound;
  std::vector<std::filesystem::path> damaged;
};

// The table files the prober would open: per file name the first directory
// that holds it, as the prober searches them.
TableFiles findTables(const std::vector<std::string>& directories) {
  TableFiles files;
  std::set<std::filesystem::path> names;
  for (const std::string& directory : directories) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
      const std::filesystem::path& file = it->path();
      const bool wdl = file.extension() == ".rtbw";
      if ((!wdl && file.extension() != ".rtbz") || !names.insert(file.filename()).second) continue;
      const TableKind kind = wdl ? TableKind::WinDrawLoss : TableKind::DistanceToZero;
      (soundTable(file, kind) ? files.sound : files.damaged).push_back(file);
    }
  }
  return files;
}

// A new directory of links to the given files, so the prober sees those and
// no others; empty when the system refuses it.
std::filesystem::path linkTables(const std::vector<std::filesystem::path>& files) {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::random_device entropy;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::filesystem::path directory = base / ("tavrik-syzygy-" + std::to_string(entropy()));
    if (!std::filesystem::create_directory(directory, error)) continue;
    for (const std::filesystem::path& file : files) {
      std::filesystem::create_symlink(std::filesystem::absolute(file, error), directory / file.filename(), error);
      if (error) break;
    }
    if (!error) return directory;
    std::filesystem::remove_all(directory, error);
    return {};
  }
  return {};
}

void removeLinks() {
  std::error_code error;
  if (!LinkDirectory.empty()) std::filesystem::remove_all(LinkDirectory, error);
  LinkDirectory.clear();
}

// The probe record: the engine's bit order, which the prober reads as the
// board mirrored left to right (its square k is the engine's 63 - k).
struct ProbeRecord {
  Bitboard white;
  Bitboard black;
  Bitboard kings;
  Bitboard queens;
  Bitboard rooks;
  Bitboard bishops;
  Bitboard knights;
  Bitboard pawns;
  unsigned ep;
  bool whiteToMove;
};

Bitboard bothColours(const Position& pos, Piece type) { return pos.pieceBB[type | WHITE] | pos.pieceBB[type | BLACK]; }

ProbeRecord makeRecord(const Position& pos) {
  ProbeRecord r;
  r.white = pos.colourBB[WHITE];
  r.black = pos.colourBB[BLACK];
  r.kings = bothColours(pos, KING);
  r.queens = bothColours(pos, QUEEN);
  r.rooks = bothColours(pos, ROOK);
  r.bishops = bothColours(pos, BISHOP);
  r.knights = bothColours(pos, KNIGHT);
  r.pawns = bothColours(pos, PAWN);
  r.ep = pos.epSquare != NO_SQUARE ? unsigned(63 - pos.epSquare) : 0;
  r.whiteToMove = pos.stm == WHITE;
  return r;
}

bool covered(const Position& pos) {
  int largest = LoadedLargest.load(std::memory_order_relaxed);
  return largest > 0 && popcount(pos.colourBB[WHITE] | pos.colourBB[BLACK]) <= largest;
}

}  // namespace

void tbInit(const std::string& path) {
  std::lock_guard<std::mutex> guard(ProbeLock);
  const bool unload = path.empty() || path == "<empty>";
  const std::vector<std::string> directories = unload ? std::vector<std::string>() : pathDirectories(path);
  std::string cleaned;
  for (const std::string& directory : directories)
    cleaned += (cleaned.empty() ? "" : std::string(1, PATH_LIST_SEPARATOR)) + directory;
  // The same tables again: the prober keeps what it has.
  if (!unload && !cleaned.empty() && cleaned == LoadedPath) return;

  LoadedLargest.store(0, std::memory_order_relaxed);
  LoadedPath.clear();
  if (unload) {
    // Links to the sound tables go once the prober has let them go.
    if (!LinkDirectory.empty()) withoutStandardError([](void*) { tb_init(""); }, nullptr);
    removeLinks();
    return;
  }

  const TableFiles files = findTables(directories);
  for (const std::filesystem::path& file : files.damaged)
    printLine("info string Syzygy table " + file.string() + " is damaged or truncated and left out");
  // A new path replaces whatever an earlier call loaded; the links of the
  // tables it replaces go once the prober has let them go.
  std::filesystem::path links;
  if (!files.damaged.empty() && !files.sound.empty()) links = linkTables(files.sound);
  const bool usable = !files.sound.empty() && (files.damaged.empty() || !links.empty());
  // The prober complains on standard error about tables it lets go.
  struct Load {
    std::string path;
    bool ok = false;
  } load{links.empty() ? cleaned : links.string()};
  if (usable)
    withoutStandardError(
        [](void* context) {
          Load& l = *static_cast<Load*>(context);
          l.ok = tb_init(l.path.c_str());
        },
        &load);
  const bool ok = load.ok;
  removeLinks();
  LinkDirectory = links;
  int largest = ok ? int(TB_LARGEST) : 0;
  LoadedLargest.store(largest, std::memory_order_relaxed);
  if (largest == 0) {
    printLine("info string no Syzygy tables found in " + path);
    return;
  }
  LoadedPath = cleaned;
}

int tbLargest() { return LoadedLargest.load(std::memory_order_relaxed); }

int tbProbeWdl(const Position& pos) {
  if (!covered(pos)) return TB_FAILED;
  ProbeRecord r = makeRecord(pos);
  unsigned result;
  {
    std::lock_guard<std::mutex> guard(ProbeLock);
    result = tb_probe_wdl(r.white, r.black, r.kings, r.queens, r.rooks, r.bishops, r.knights, r.pawns, 0, 0, r.ep,
                          r.whiteToMove);
  }
  if (result == TB_RESULT_FAILED || result > TB_WIN) return TB_FAILED;
  return int(result) - TB_DRAW;
}

namespace {

// The prober's root probe with the real fifty-move counter, held to the 8
// bits the record has, and the en-passant square: without it the prober
// would judge the position as if the capture could not be made, and a
// result that only the capture keeps would be lost. results, when given,
// receives one result per legal move.
unsigned probeRoot(const Position& pos, unsigned* results) {
  if (!covered(pos)) return TB_RESULT_FAILED;
  ProbeRecord r = makeRecord(pos);
  unsigned rule50 = unsigned(std::clamp(pos.fifty, 0, 255));
  std::lock_guard<std::mutex> guard(ProbeLock);
  return tb_probe_root(r.white, r.black, r.kings, r.queens, r.rooks, r.bishops, r.knights, r.pawns, rule50, 0, r.ep,
                       r.whiteToMove, results);
}

bool gaveNoMove(unsigned result) {
  return result == TB_RESULT_FAILED || result == TB_RESULT_CHECKMATE || result == TB_RESULT_STALEMATE;
}

// The engine's move word for the move of a root result, an en-passant
// capture taking the pawn beside the square; MOVE_NONE for a promotion code
// the engine does not know.
Move moveOf(const Position& pos, unsigned result) {
  static constexpr Piece PromotionType[5] = {NO_PIECE, QUEEN, ROOK, BISHOP, KNIGHT};
  unsigned promotes = TB_GET_PROMOTES(result);
  if (promotes > TB_PROMOTES_KNIGHT) return MOVE_NONE;
  Square from = 63 - Square(TB_GET_FROM(result));
  Square to = 63 - Square(TB_GET_TO(result));
  Piece promotion = promotes ? (PromotionType[promotes] | pos.stm) : NO_PIECE;
  const Piece captured = TB_GET_EP(result) ? PAWN | (pos.stm ^ 1) : pos.board[to];
  return makeMoveWord(from, to, promotion, captured, pos.board[from]);
}

}  // namespace

Move tbProbeRoot(const Position& pos) {
  unsigned result = probeRoot(pos, nullptr);
  return gaveNoMove(result) ? MOVE_NONE : moveOf(pos, result);
}

int tbRootMoves(const Position& pos, TableRootMove* moves) {
  unsigned results[TB_MAX_MOVES];
  const unsigned best = probeRoot(pos, results);
  if (gaveNoMove(best)) return 0;
  const Move own = moveOf(pos, best);
  if (own == MOVE_NONE) return 0;
  int count = 1;
  moves[0] = {own, int(TB_GET_WDL(best)) - TB_DRAW};
  for (int i = 0; i < TB_MAX_MOVES && results[i] != TB_RESULT_FAILED; ++i) {
    const Move m = moveOf(pos, results[i]);
    if (m != MOVE_NONE && m != own) moves[count++] = {m, int(TB_GET_WDL(results[i])) - TB_DRAW};
  }
  return count;
}
