/*
 * Checks how loadTuningPositions turns labelled FEN lines into positions and what it prints when
 * it refuses its input. The table tests write a case's text to positions.fen, run the loader with
 * stdout captured, then compare its return value, its output and, for accepted files, the entries.
 * The file has to be written before the load, because the loader looks for it in the current
 * directory, which the fixture makes a fresh temporary one. The line limit is tested through the
 * overload that takes a stream.
 */
#include <sstream>
#include <string>
#include <vector>

#include "tuner/dataset.h"
#include "tuner/tuner_fixture.h"

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// What one kept line should load as. A row that leaves out game or score expects NO_GAME or
// NO_SCORE, so lines without a # tag check those values too.
struct Entry {
  double result;
  std::string fen;
  uint32_t game = NO_GAME;
  int32_t score = NO_SCORE;
};

struct LoadCase {
  const char* name;
  std::string file;  // contents of positions.fen
  bool ok;
  std::string output;
  // Expected positions once repeats are dropped. The FEN alone decides what is a repeat, not the
  // result or game: four lines with START on three of them give two entries.
  std::vector<Entry> entries;
};

using DatasetTest = TunerDirTest;

TEST_F(DatasetTest, LinesBecomeLabelledPositionsInFileOrder) {
  // The longest FEN accepted; the malformed cases below have 128 refused. A tag such as " # 0 1"
  // does not count towards the length.
  const std::string fen127(127, 'x');
  const std::vector<LoadCase> cases = {
      {"empty file", "", true, "", {}},
      {"draw line", std::string("= ") + START + "\n", true, "", {{0.5, START}}},
      {"three results, no final line feed",
       "1 8/8/8/8/8/8/8/K1k5 w - - 0 1\n0 8/8/8/8/8/8/8/K1k5 b - - 0 1\n= 8/8/8/8/8/8/8/K1k5 w - - 0 2",
       true,
       "",
       {{1.0, "8/8/8/8/8/8/8/K1k5 w - - 0 1"},
        {0.0, "8/8/8/8/8/8/8/K1k5 b - - 0 1"},
        {0.5, "8/8/8/8/8/8/8/K1k5 w - - 0 2"}}},
      {"repeated FEN keeps the first result",
       std::string("1 ") + START + "\n0 " + START + "\n= 8/8/8/8/8/8/8/K1k5 w - - 0 1\n= " + START + "\n",
       true,
       "",
       {{1.0, START}, {0.5, "8/8/8/8/8/8/8/K1k5 w - - 0 1"}}},
      {"result alone gives an empty FEN", "1\n0 \n", true, "", {{1.0, ""}}},
      {"separator is not examined", std::string("=x") + START + "\n", true, "", {{0.5, START}}},
      {"127 characters fit", "0 " + fen127 + "\n", true, "", {{0.0, fen127}}},
      {"blank lines are skipped",
       std::string("\n= ") + START + "\n\n \t \n\r\n1 8/8/8/8/8/8/8/K1k5 w - - 0 1\n\n",
       true,
       "",
       {{0.5, START}, {1.0, "8/8/8/8/8/8/8/K1k5 w - - 0 1"}}},
      {"game id and score after the FEN",
       std::string("1 ") + START + " # 17 -35\n= 8/8/8/8/8/8/8/K1k5 w - - 0 1 # 4294967294\n",
       true,
       "",
       {{1.0, START, 17, -35}, {0.5, "8/8/8/8/8/8/8/K1k5 w - - 0 1", 4294967294u}}},
      // Text after the id that is no score within the limit is read as none.
      {"what is no score after the game id",
       "1 8/8/8/8/8/8/8/K1k5 w - - 0 1 # 1 100000\n1 8/8/8/8/8/8/8/K1k5 w - - 0 2 # 2 -100001\n"
       "1 8/8/8/8/8/8/8/K1k5 w - - 0 3 # 3 12x\n1 8/8/8/8/8/8/8/K1k5 w - - 0 4 # 4 \n"
       "1 8/8/8/8/8/8/8/K1k5 w - - 0 5 # 5 7 8\n",
       true,
       "",
       {{1.0, "8/8/8/8/8/8/8/K1k5 w - - 0 1", 1, 100000},
        {1.0, "8/8/8/8/8/8/8/K1k5 w - - 0 2", 2},
        {1.0, "8/8/8/8/8/8/8/K1k5 w - - 0 3", 3},
        {1.0, "8/8/8/8/8/8/8/K1k5 w - - 0 4", 4},
        {1.0, "8/8/8/8/8/8/8/K1k5 w - - 0 5", 5}}},
      {"a FEN repeated in another game keeps the first game",
       std::string("1 ") + START + " # 3 10\n0 " + START + " # 4 5\n",
       true,
       "",
       {{1.0, START, 3, 10}}},
      {"127 characters fit before the game id", "0 " + fen127 + " # 0 1\n", true, "", {{0.0, fen127, 0, 1}}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening the stream truncates the previous case's text, and the temporary closes it at the
    // end of the statement, so the loader sees the whole new file.
    writeFile("positions.fen", c.file);
    std::vector<TuningPosition> positions(3);  // stale entries must not survive
    bool ok = false;
    // Assertions stay outside the body: a failure message printed in there would be captured with
    // the loader's output.
    std::string output = captureStdout([&] { ok = loadTuningPositions(positions); });
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(output, c.output);
    // Has to be fatal, since the loop indexes c.entries by the size of positions.
    ASSERT_EQ(positions.size(), c.entries.size());
    for (size_t i = 0; i < positions.size(); ++i) {
      EXPECT_EQ(positions[i].result, c.entries[i].result) << "entry " << i;
      EXPECT_EQ(std::string(positions[i].fen), c.entries[i].fen) << "entry " << i;
      EXPECT_EQ(positions[i].game, c.entries[i].game) << "entry " << i;
      EXPECT_EQ(positions[i].score, c.entries[i].score) << "entry " << i;
    }
  }
}

// A read of the first lines of a larger file: the limit counts lines, also
// repeated ones, and a bad line beyond it is never read.
TEST_F(DatasetTest, LineLimitEndsTheReadEarly) {
  // With a limit of 3 the read covers both START lines and the king line, which leaves two
  // positions. A limit that counted kept positions would go on to "bad" and fail.
  std::istringstream in(std::string("1 ") + START + "\n0 " + START + "\n= 8/8/8/8/8/8/8/K1k5 w - - 0 1\nbad\n");
  std::vector<TuningPosition> positions;
  bool ok = false;
  std::string output = captureStdout([&] { ok = loadTuningPositions(in, positions, 3); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(output, "");
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[0].result, 1.0);
  // fen is a character array, so without the std::string this would compare addresses, not text.
  EXPECT_EQ(std::string(positions[0].fen), START);
  EXPECT_EQ(positions[1].result, 0.5);
  EXPECT_EQ(std::string(positions[1].fen), "8/8/8/8/8/8/8/K1k5 w - - 0 1");
}

TEST_F(DatasetTest, MissingFileSaysSoAndGivesNoPositions) {
  // Filled beforehand so that the failing load has to empty the vector, not just leave it alone.
  std::vector<TuningPosition> positions(3);
  bool ok = true;
  std::string output = captureStdout([&] { ok = loadTuningPositions(positions); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(output, "info string positions.fen cannot be read: nothing is tuned\n");
  EXPECT_TRUE(positions.empty());
}

TEST_F(DatasetTest, MalformedLinesStopTheReadWithTheirMessage) {
  // Put before a bad line, it shows that the read fails even after a good start; put after one,
  // that nothing more is printed.
  const std::string good = std::string("= ") + START + "\n";
  std::vector<LoadCase> cases = {
      {"result 2", good + "2 " + START + "\n" + good, false, "invalid string: 2 " + std::string(START) + "\n", {}},
      {"result w", "w " + std::string(START) + "\n", false, "invalid string: w " + std::string(START) + "\n", {}},
      {"leading space",
       " 1 " + std::string(START) + "\n",
       false,
       "invalid string:  1 " + std::string(START) + "\n",
       {}},
      {"128 characters", good + "1 " + std::string(128, 'x') + "\n", false, "invalid length: 128\n", {}},
      {"200 characters", "0 " + std::string(200, 'x') + "\n", false, "invalid length: 200\n", {}},
      {"128 characters before the game id",
       "0 " + std::string(128, 'x') + " # 1\n",
       false,
       "invalid length: 128\n",
       {}},
  };
  // Unlike a bad score, which reads as none, a bad game id stops the read. 4294967295 is one above
  // the highest id accepted in the first test, and the last tag does not fit in 64 bits. The name
  // may keep the pointer because string literals outlive the loop.
  for (const char* tag : {" # ", " # x", " # 12x 3", " # -1", " # 4294967295", " # 99999999999999999999"})
    cases.push_back(
        {tag, good + "1 " + START + tag + "\n", false, "invalid string: 1 " + std::string(START) + tag + "\n", {}});
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("positions.fen", c.file);
    std::vector<TuningPosition> positions;
    bool ok = true;
    std::string output = captureStdout([&] { ok = loadTuningPositions(positions); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(output, c.output);
  }
}

}  // namespace
