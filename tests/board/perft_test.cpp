/*
 * Compares leaf counts of the move generator with known totals, first through perft directly and
 * then through the text command. The table rows come from two data files, one of them for
 * Chess960, and each row becomes its own parameterised test. The command tests run on a Searcher's
 * own position and compare the captured standard output. After counting, the undo history must be
 * empty again.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/tokens.h"
#include "search/control.h"
#include "search/searcher.h"
#include "uci/perft.h"

namespace {

struct PerftCase {
  std::string fen;
  int depth;
  uint64_t nodes;
  bool chess960;
};

// GoogleTest finds this overload by argument type and uses it to show the row when a test fails.
void PrintTo(const PerftCase& c, std::ostream* os) {
  *os << "{\"" << c.fen << "\", " << c.depth << ", " << c.nodes << "}";
}

const char* const PerftFile = TAVRIK_SOURCE_DIR "/tests/board/perft.epd";
const char* const Perft960File = TAVRIK_SOURCE_DIR "/tests/board/perft960.epd";

// The rows of a perft file; a line that is neither a row, a comment nor
// empty becomes a row that cannot pass, so it is reported.
std::vector<PerftCase> readPerftFile(const char* path = PerftFile, bool chess960 = false) {
  std::vector<PerftCase> cases;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // Depth 0 marks a row as malformed until a count is read; the whole line stays in fen, so the
    // failure shows it.
    PerftCase c{line, 0, 0, chess960};
    size_t mark = line.find(" ;D");
    if (mark != std::string::npos) {
      // Skips the three characters of the mark: a line ending in " ;D3 8902" gives depth 3 and
      // 8902 nodes. A depth that is no number is stored as 0 and fails like a missing mark.
      std::istringstream counts(line.substr(mark + 3));
      c.fen = line.substr(0, mark);
      counts >> c.depth >> c.nodes;
    }
    cases.push_back(c);
  }
  return cases;
}

class PerftTable : public testing::TestWithParam<PerftCase> {};

TEST_P(PerftTable, CountsLeaves) {
  const PerftCase& c = GetParam();
  ASSERT_GT(c.depth, 0) << "malformed line";
  auto pos = std::make_unique<Position>();
  ASSERT_TRUE(setFen(*pos, c.fen, c.chess960));
  EXPECT_EQ(perft(*pos, c.depth), c.nodes);
  EXPECT_EQ(pos->undoCount, 0);
}

// A file that cannot be opened yields no rows and therefore no table tests, so its absence could
// otherwise go unnoticed.
TEST(PerftTableFile, IsRead) {
  EXPECT_FALSE(readPerftFile().empty()) << PerftFile;
  EXPECT_FALSE(readPerftFile(Perft960File, true).empty()) << Perft960File;
}

// Rows are read while tests are being registered, before any test environment is set up, so the
// reader must not depend on board tables.
INSTANTIATE_TEST_SUITE_P(File, PerftTable, testing::ValuesIn(readPerftFile()));
INSTANTIATE_TEST_SUITE_P(Chess960, PerftTable, testing::ValuesIn(readPerftFile(Perft960File, true)));

std::string runCommand(Searcher& main, const std::string& line) {
  testing::internal::CaptureStdout();
  perftCommand(main, splitTokens(line));
  // Waiting before the capture ends keeps everything printed up to the end of the search in the
  // result.
  waitForSearchEnd(main);
  return testing::internal::GetCapturedStdout();
}

TEST(PerftCommand, OneLinePerMoveThenTheTotal) {
  auto main = std::make_unique<Searcher>();
  ASSERT_TRUE(setFen(main->position, "4k3/8/8/8/8/8/4r3/4K3 w - - 0 1"));
  // In check: only the king moves are legal; they appear in generation order.
  EXPECT_EQ(runCommand(*main, "perft 2"),
            "e1f1: 18\n"
            "e1d1: 18\n"
            "e1e2: 5\n"
            "\n"
            "Nodes searched: 41\n");

  setStartPosition(main->position);
  std::istringstream lines(runCommand(*main, "perft 3"));
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  // Twenty first moves, the blank line and the total; stopping here on a mismatch keeps the
  // indexing below in bounds.
  ASSERT_EQ(out.size(), 22u);
  EXPECT_EQ(out[0], "h2h3: 380");
  EXPECT_EQ(out[19], "b1a3: 400");
  EXPECT_EQ(out[20], "");
  EXPECT_EQ(out[21], "Nodes searched: 8902");
  EXPECT_EQ(main->position.undoCount, 0);
}

// Depths past 64 would run the undo history over before any count finished.
TEST(PerftCommand, RejectsAMissingOrUnusableDepth) {
  auto main = std::make_unique<Searcher>();
  setStartPosition(main->position);
  for (const char* line : {"perft", "perft 0", "perft -2", "perft x", "perft 65", "perft 5000"})
    EXPECT_EQ(runCommand(*main, line), "Fatal error: invalid parameters for perft command\n") << line;
  // Junk after a leading number is ignored, so 1x counts to depth 1, while x alone is rejected
  // above.
  EXPECT_EQ(runCommand(*main, "perft 1x"), runCommand(*main, "perft 1"));
}

}  // namespace
