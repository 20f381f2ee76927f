// ThreadSanitizer checks these tests: probes take the lock that the search threads share.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "support/shared_files.h"
#include "support/syzygy.h"
#include "tablebase/table_check.h"
#include "tablebase/tablebase.h"

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// The same position with files a..h exchanged for h..a, en-passant file too.
std::string mirrorFen(const std::string& fen) {
  std::string placement = fen.substr(0, fen.find(' '));
  std::string rest = fen.substr(placement.size());
  std::string mirrored;
  size_t start = 0;
  while (start <= placement.size()) {
    size_t end = std::min(placement.find('/', start), placement.size());
    std::string rank = placement.substr(start, end - start);
    std::reverse(rank.begin(), rank.end());
    mirrored += (start ? "/" : "") + rank;
    start = end + 1;
  }
  // Fields: side, castling, en passant; only the en-passant file changes.
  size_t ep = rest.find(' ', rest.find(' ', 1) + 1) + 1;
  if (rest[ep] >= 'a' && rest[ep] <= 'h') rest[ep] = char('a' + 'h' - rest[ep]);
  return mirrored + rest;
}

class TablebaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!requireSyzygy()) return;
    // Loaded once and kept: reloading is what the unload tests exercise.
    if (tbLargest() == 0) tbInit(syzygyDir());
    ASSERT_GE(tbLargest(), 4);
  }

  Position& at(const std::string& fen) {
    EXPECT_TRUE(setFen(*pos, fen)) << fen;
    return *pos;
  }

  std::unique_ptr<Position> pos = std::make_unique<Position>();
};

struct WdlCase {
  const char* fen;
  int wdl;
};

// Results for the side to move.
constexpr WdlCase WdlCases[] = {
    {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 2},   // KQvK, queen side to move
    {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", -2},  // KQvK, bare king to move
    {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", 2},   // KRvK
    {"8/8/8/8/8/1k6/8/rK6 w - - 0 1", 0},    // KRvK, the king takes the rook
    {"8/4P3/8/4K3/8/8/8/k7 w - - 0 1", 2},   // KPvK, pawn runs in
    {"8/4P3/8/4K3/8/8/8/k7 b - - 0 1", -2},
    {"k7/8/8/8/8/8/P7/K7 w - - 0 1", 0},     // KPvK, rook pawn against the corner
    {"8/8/8/8/8/4k3/4P3/4K3 w - - 0 1", 0},  // KPvK, pawn blocked and lost
    {"4k3/8/8/8/8/8/p7/R3K3 w - - 0 1", 2},  // KRvKP, pawn blockaded
    {"4k3/8/8/8/8/8/p7/R3K3 b - - 0 1", -2},
    {"8/8/8/8/Pp6/8/8/K3k3 b - a3 0 1", 0},  // KPvKP: only the en-passant capture holds
    {"8/8/8/8/Pp6/8/8/K3k3 b - - 0 1", -2},  // the same without the right
    {"k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", -2},  // checkmated
    {"k7/2Q5/1K6/8/8/8/8/8 b - - 0 1", 0},   // stalemated
};

TEST_F(TablebaseTest, WdlForTheSideToMoveAndItsMirror) {
  for (const WdlCase& c : WdlCases) {
    SCOPED_TRACE(c.fen);
    EXPECT_EQ(tbProbeWdl(at(c.fen)), c.wdl);
    EXPECT_EQ(tbProbeWdl(at(mirrorFen(c.fen))), c.wdl) << mirrorFen(c.fen);
  }
}

// A position's result is the best of its children's results seen from the
// mover: this ties the colours, the side to move and the en-passant square
// of the record to the engine's own move generation.
TEST_F(TablebaseTest, WdlAgreesWithOnePlyLookAhead) {
  for (const WdlCase& c : WdlCases) {
    SCOPED_TRACE(c.fen);
    Position& p = at(c.fen);
    int parent = tbProbeWdl(p);
    MoveList list;
    list.count = 0;
    generateAll(p, list);
    int best = TB_FAILED;
    for (uint64_t i = 0; i < list.count; ++i) {
      if (!makeMove(p, list.entries[i].move)) continue;
      int child = tbProbeWdl(p);
      unmakeMove(p);
      ASSERT_NE(child, TB_FAILED) << moveToUci(list.entries[i].move);
      // Only win, draw or loss: one ply cannot show the fifty-move shades.
      best = std::max(best, -sign(child));
    }
    if (best == TB_FAILED) continue;  // checkmate or stalemate: no children
    EXPECT_EQ(sign(parent), best);
  }
}

// The root move is one of the engine's own moves and keeps the result.
TEST_F(TablebaseTest, RootMoveIsGeneratedAndKeepsTheResult) {
  const char* fens[] = {
      "4k3/8/8/8/8/8/8/3QK3 w - - 0 1",  "8/8/8/4k3/8/8/8/R3K3 w - - 0 1", "8/4P3/8/4K3/8/8/8/k7 w - - 0 1",
      "4k3/8/8/8/8/8/p7/R3K3 w - - 0 1", "8/8/8/8/8/1k6/8/rK6 w - - 0 1",  "K7/8/8/8/8/8/4p3/7k b - - 0 1",
      "8/8/8/8/8/4k3/4P3/4K3 w - - 0 1",
  };
  for (const char* fen : fens) {
    SCOPED_TRACE(fen);
    Position& p = at(fen);
    int before = tbProbeWdl(p);
    Move m = tbProbeRoot(p);
    ASSERT_NE(m, MOVE_NONE);
    MoveList list;
    list.count = 0;
    generateAll(p, list);
    bool generated = false;
    for (uint64_t i = 0; i < list.count; ++i) generated |= list.entries[i].move == m;
    EXPECT_TRUE(generated) << moveToUci(m);
    ASSERT_TRUE(makeMove(p, m)) << moveToUci(m);
    EXPECT_EQ(-tbProbeWdl(p), before) << moveToUci(m);
  }
}

// The FEN placement of a board given as rows from the eighth rank down, a
// blank for an empty square.
std::string placement(const std::string (&rows)[8]) {
  std::string fen;
  for (int row = 0; row < 8; ++row) {
    int empty = 0;
    for (char square : rows[row]) {
      if (square == ' ') {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += square;
    }
    if (empty) fen += char('0' + empty);
    if (row < 7) fen += '/';
  }
  return fen;
}

// Positions just after a double pawn step that a pawn beside it may take en
// passant, with the kings on many squares, either side to move: the root
// move reaches the best result of any legal move, and the tables judge
// every legal move by the result of the position after it, which the probe
// of that position tells. In some of them only the capture wins or saves
// the game.
TEST_F(TablebaseTest, RootMovesSeeEnPassant) {
  int positions = 0, onlyTheCapture = 0;
  std::vector<std::string> wrong;
  for (bool white : {true, false})
    for (int file = 0; file < 8; ++file)
      for (int other : {file - 1, file + 1}) {
        if (other < 0 || other > 7) continue;
        for (int kings = 0; kings < 64 * 64; kings += 37) {
          std::string rows[8];
          for (std::string& row : rows) row.assign(8, ' ');
          const int pawnRow = white ? 3 : 4;  // the fifth rank of the side to move
          rows[pawnRow][size_t(file)] = white ? 'P' : 'p';
          rows[pawnRow][size_t(other)] = white ? 'p' : 'P';
          char& ownKing = rows[kings / 512][size_t(kings / 64 % 8)];
          char& theirKing = rows[kings % 64 / 8][size_t(kings % 8)];
          if (ownKing != ' ' || theirKing != ' ' || &ownKing == &theirKing) continue;
          ownKing = white ? 'K' : 'k';
          theirKing = white ? 'k' : 'K';
          const std::string fen =
              placement(rows) + (white ? " w - " : " b - ") + char('a' + other) + (white ? "6" : "3") + " 0 1";
          // Kings in check from the wrong side or side by side make no position.
          ::testing::internal::CaptureStdout();
          const bool legal = setFen(*pos, fen);
          ::testing::internal::GetCapturedStdout();
          if (!legal) continue;
          Position& p = *pos;
          MoveList list;
          list.count = 0;
          generateAll(p, list);
          auto resultAfter = [&](Move m) {
            if (!makeMove(p, m)) return TB_FAILED;
            const int result = -tbProbeWdl(p);
            unmakeMove(p);
            return result;
          };
          int best = TB_FAILED, bestWithoutTheCapture = TB_FAILED;
          for (uint64_t i = 0; i < list.count; ++i) {
            const Move m = list.entries[i].move;
            const int result = resultAfter(m);
            if (result == TB_FAILED) continue;
            best = std::max(best, result);
            if (moveTo(m) != p.epSquare || typeOf(movePiece(m)) != PAWN)
              bestWithoutTheCapture = std::max(bestWithoutTheCapture, result);
          }
          if (best == TB_FAILED) continue;  // checkmate or stalemate
          ++positions;
          onlyTheCapture += bestWithoutTheCapture < best;
          // The tables' own move gives the best result, and every move they
          // judge the result that the position after it has.
          TableRootMove judged[MAX_MOVES];
          const int count = tbRootMoves(p, judged);
          if (count == 0 || tbProbeRoot(p) != judged[0].move || judged[0].result != best)
            wrong.push_back(fen + " " + (count ? moveToUci(judged[0].move) : "no move"));
          for (int i = 0; i < count; ++i) {
            bool generated = false;
            for (uint64_t j = 0; j < list.count; ++j) generated |= list.entries[j].move == judged[i].move;
            if (!generated || resultAfter(judged[i].move) != judged[i].result)
              wrong.push_back(fen + " " + moveToUci(judged[i].move));
          }
        }
      }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong moves, the first: " << wrong.front();
  // The sample holds positions of both kinds.
  EXPECT_GT(positions, 1000);
  EXPECT_GT(onlyTheCapture, 100);
}

TEST_F(TablebaseTest, RootPromotionIsToAPieceOfTheMover) {
  struct {
    const char* fen;
    int colour;
  } cases[] = {{"8/4P3/8/4K3/8/8/8/k7 w - - 0 1", WHITE}, {"K7/8/8/8/8/8/4p3/7k b - - 0 1", BLACK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    Move m = tbProbeRoot(at(c.fen));
    ASSERT_NE(movePromotion(m), NO_PIECE) << moveToUci(m);
    EXPECT_EQ(colorOf(movePromotion(m)), c.colour);
    EXPECT_EQ(movePiece(m), PAWN | c.colour);
  }
}

TEST_F(TablebaseTest, RootGivesNoMoveWhenTheGameIsOverOrTooBig) {
  EXPECT_EQ(tbProbeRoot(at("k7/1Q6/1K6/8/8/8/8/8 b - - 0 1")), MOVE_NONE);  // checkmated
  EXPECT_EQ(tbProbeRoot(at("k7/2Q5/1K6/8/8/8/8/8 b - - 0 1")), MOVE_NONE);  // stalemated
  EXPECT_EQ(tbProbeRoot(at(START_FEN)), MOVE_NONE);
  EXPECT_EQ(tbProbeWdl(at(START_FEN)), TB_FAILED);
  EXPECT_EQ(tbProbeWdl(at("4k3/8/8/8/8/8/8/QQQQK3 w - - 0 1")), TB_FAILED);  // five pieces, no table
}

TEST_F(TablebaseTest, MissingPathLoadsNothingAndSaysSo) {
  const std::string missing = "/nonexistent/tavrik-syzygy";
  ::testing::internal::CaptureStdout();
  tbInit(missing);
  std::string said = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(tbLargest(), 0);
  EXPECT_EQ(said, "info string no Syzygy tables found in " + missing + "\n");
  EXPECT_EQ(tbProbeWdl(at("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), TB_FAILED);

  tbInit(syzygyDir());
  EXPECT_GE(tbLargest(), 4);
  EXPECT_EQ(tbProbeWdl(at("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), 2);
}

TEST_F(TablebaseTest, EmptyPathUnloadsQuietly) {
  for (const char* path : {"", "<empty>"}) {
    SCOPED_TRACE(path);
    tbInit(syzygyDir());
    ::testing::internal::CaptureStdout();
    tbInit(path);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(tbLargest(), 0);
    EXPECT_EQ(tbProbeWdl(at("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), TB_FAILED);
    EXPECT_EQ(tbProbeRoot(at("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), MOVE_NONE);
  }
}

// Path lists with empty elements load the tables of the directories they
// name; one that names none says so. Setting the loaded path again keeps the
// tables and prints nothing on either stream.
TEST_F(TablebaseTest, PathElementsAreCleanedAndTheSamePathReloadsSilently) {
  const std::string dir = syzygyDir();
  struct Case {
    std::string path;
    bool loads;
  };
  const Case cases[] = {
      {dir + ":", true}, {":" + dir, true}, {"::" + dir + "::::", true}, {"::::", false}, {":", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    tbInit("");
    ::testing::internal::CaptureStdout();
    tbInit(c.path);
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, c.loads ? "" : "info string no Syzygy tables found in " + c.path + "\n");
    EXPECT_EQ(tbLargest() >= 4, c.loads);
  }

  tbInit(dir);
  EXPECT_EQ(tbProbeWdl(at("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), 2);
  EXPECT_NE(tbProbeRoot(at("8/8/8/4k3/8/8/8/R3K3 w - - 0 1")), MOVE_NONE);
  for (const std::string& again : {dir, dir + ":"}) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    tbInit(again);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << again;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << again;
    EXPECT_EQ(tbProbeWdl(at("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), 2);
  }
}

// Damaged table files are named in one info string each and left out; the
// sound ones load, and positions that need a damaged file get no answer
// instead of a crash.
TEST_F(TablebaseTest, DamagedTablesAreLeftOutAndTheRestLoad) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tavrik-damaged-tables-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* name : {"KQvK", "KRvK", "KPvK", "KNvK"})
    for (const char* suffix : {".rtbw", ".rtbz"})
      fs::copy_file(syzygyDir() + "/" + name + suffix, dir / (std::string(name) + suffix));

  struct Damage {
    const char* file;
    const char* how;
  };
  const Damage damages[] = {
      {"KQvK.rtbw", "garbage"},  // the file's size, other bytes
      {"KRvK.rtbz", "garbage"},
      {"KPvK.rtbw", "truncated"},   // the magic number kept, the end cut off
      {"KNvK.rtbw", "other kind"},  // a distance-to-zero file under a win/draw/loss name
  };
  for (const Damage& d : damages) {
    const fs::path file = dir / d.file;
    std::string bytes;
    {
      std::ifstream in(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (std::string(d.how) == "garbage") {
      for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 37 + 11);
    } else if (std::string(d.how) == "truncated") {
      bytes.resize(bytes.size() - 20);
    } else {
      std::ifstream in(dir / "KNvK.rtbz", std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }

  tbInit("");
  ::testing::internal::CaptureStdout();
  tbInit(dir.string());
  const std::string said = ::testing::internal::GetCapturedStdout();
  for (const Damage& d : damages)
    EXPECT_NE(
        said.find("info string Syzygy table " + (dir / d.file).string() + " is damaged or truncated and left out\n"),
        std::string::npos)
        << d.file << " in: " << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 4) << said;
  EXPECT_EQ(tbLargest(), 3);

  EXPECT_EQ(tbProbeWdl(at("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), TB_FAILED);   // KQvK: win/draw/loss left out
  EXPECT_EQ(tbProbeWdl(at("8/8/8/4k3/8/8/8/R3K3 w - - 0 1")), 2);           // KRvK: win/draw/loss sound
  EXPECT_EQ(tbProbeRoot(at("8/8/8/4k3/8/8/8/R3K3 w - - 0 1")), MOVE_NONE);  // KRvK: distances left out
  EXPECT_EQ(tbProbeWdl(at("8/4P3/8/4K3/8/8/8/k7 w - - 0 1")), TB_FAILED);   // KPvK: truncated

  tbInit(syzygyDir());
  fs::remove_all(dir);
  EXPECT_EQ(tbProbeWdl(at("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), 2);
}

// Files that pass for tables by their magic number and size but that the
// prober cannot read: the file is named once and left out, and a probe of
// its material gives no answer instead of an assertion or a crash in the
// prober. The other tables of the directory load and answer as before.
struct UnreadableTable {
  const char* name;
  const char* file;
  const char* from;  // the real table whose bytes are damaged
  const char* fen;   // a position of the file's material
};

void PrintTo(const UnreadableTable& t, std::ostream* out) { *out << t.name << " " << t.file; }

class UnreadableTableTest : public TablebaseTest, public ::testing::WithParamInterface<UnreadableTable> {};

TEST_P(UnreadableTableTest, IsLeftOutAndTheRestLoad) {
  namespace fs = std::filesystem;
  const UnreadableTable& c = GetParam();
  const std::string drawnRooks = "r3k3/8/8/8/8/8/8/4K2R w - - 0 1";  // KRvKR without a capture
  const int drawnRooksResult = tbProbeWdl(at(drawnRooks));
  ASSERT_NE(drawnRooksResult, TB_FAILED);
  const fs::path dir = fs::temp_directory_path() / ("tavrik-unreadable-tables-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(syzygyDir() + "/KRvKR.rtbw", dir / "KRvKR.rtbw");
  std::string bytes;
  {
    std::ifstream in(syzygyDir() + "/" + c.from, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The magic number and the size are kept.
  uint32_t state = 12345;
  for (size_t i = 4; i < bytes.size(); ++i)
    if (std::string(c.name) == "zeros")
      bytes[i] = '\0';
    else if (std::string(c.name) == "noise")
      bytes[i] = char((state = state * 1103515245 + 12345) >> 16);
  std::ofstream(dir / c.file, std::ios::binary) << bytes;

  tbInit("");
  ::testing::internal::CaptureStdout();
  tbInit(dir.string());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "info string Syzygy table " + (dir / c.file).string() + " is damaged or truncated and left out\n");
  EXPECT_EQ(tbLargest(), 4);
  EXPECT_EQ(tbProbeWdl(at(c.fen)), TB_FAILED);
  EXPECT_EQ(tbProbeRoot(at(c.fen)), MOVE_NONE);
  EXPECT_EQ(tbProbeWdl(at(drawnRooks)), drawnRooksResult);

  tbInit(syzygyDir());
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    TablebaseTest, UnreadableTableTest,
    ::testing::Values(UnreadableTable{"another", "KRvK.rtbw", "KQvK.rtbw", "8/8/8/4k3/8/8/8/R3K3 w - - 0 1"},
                      UnreadableTable{"zeros", "KQvK.rtbw", "KQvK.rtbw", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1"},
                      UnreadableTable{"noise", "KPvK.rtbw", "KPvK.rtbw", "8/4P3/8/4K3/8/8/8/k7 w - - 0 1"}),
    [](const ::testing::TestParamInfo<UnreadableTable>& info) { return std::string(info.param.name); });

// Files above 1 MiB are checked whole like any other: a sound one loads and
// answers, and one whose header does not fit its name or whose index points
// past its blocks is left out, and its probes give no answer instead of a
// crash in the prober. Zeros after the last part keep a table sound.
TEST_F(TablebaseTest, LargeTablesAreCheckedWhole) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tavrik-large-tables-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  constexpr size_t LARGE_SIZE = 1048848;  // above 1 MiB, a size the prober takes
  struct File {
    const char* from;
    const char* to;
    int damagedByte;  // set to 0xff; -1 for none
  };
  const File files[] = {
      {"KQvK.rtbw", "KQvK.rtbw", -1}, {"KQvK.rtbz", "KQvK.rtbz", -1},
      {"KRvK.rtbw", "KRvK.rtbw", 66},  // the block of the index's one entry
      {"KRvK.rtbz", "KRvK.rtbz", -1}, {"KQvK.rtbw", "KNvK.rtbw", -1},
  };
  for (const File& f : files) {
    std::ifstream in(syzygyDir() + "/" + f.from, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (f.damagedByte >= 0) bytes[size_t(f.damagedByte)] = char(0xff);
    if (std::string(f.to).ends_with(".rtbw")) bytes.resize(LARGE_SIZE, '\0');
    std::ofstream(dir / f.to, std::ios::binary) << bytes;
  }

  tbInit("");
  ::testing::internal::CaptureStdout();
  tbInit(dir.string());
  const std::string said = ::testing::internal::GetCapturedStdout();
  for (const char* left : {"KNvK.rtbw", "KRvK.rtbw"})
    EXPECT_NE(
        said.find("info string Syzygy table " + (dir / left).string() + " is damaged or truncated and left out\n"),
        std::string::npos)
        << left << " in: " << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
  EXPECT_EQ(tbProbeWdl(at("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), 2);
  EXPECT_NE(tbProbeRoot(at("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")), MOVE_NONE);
  EXPECT_EQ(tbProbeWdl(at("8/8/8/4k3/8/8/8/R3K3 w - - 0 1")), TB_FAILED);
  EXPECT_EQ(tbProbeRoot(at("8/8/8/4k3/8/8/8/R3K3 w - - 0 1")), MOVE_NONE);
  EXPECT_EQ(tbProbeWdl(at("8/8/8/4k3/8/8/8/N3K3 w - - 0 1")), TB_FAILED);

  tbInit(syzygyDir());
  fs::remove_all(dir);
}

}  // namespace
