#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "eval/weights.h"
#include "support/engine_process.h"
#include "support/scratch_dir.h"
#include "uci/bench.h"

// The weight fitter run as a program on the benchmark positions: a bad
// option value or a damaged start file stops it before any work with one
// line that says what is wrong and a non-zero status, and it writes no
// weights.

namespace {

struct FitRun {
  int status;
  std::vector<std::string> lines;
};

class FitWeightsTest : public testing::Test {
 protected:
  // A fatal failure here skips the test body, so the tests can index defaultLines without looking
  // at whether the write worked. They count on the writer's order: Mid_Pawn at index 0 and
  // End_Pawn at index 1.
  void SetUp() override {
    ASSERT_TRUE(writeWeights(Weights, dir + "/defaults.txt"));
    std::ifstream in(dir + "/defaults.txt");
    for (std::string line; std::getline(in, line);) defaultLines.push_back(line);
  }

  // One pass over every weight the benchmark positions meet, into out.txt,
  // then the given options, which may replace these.
  FitRun fit(const std::vector<std::string>& options, const std::string& input = "") {
    std::vector<std::string> args{"--passes", "1", "--min-positions", "1", "--out", dir + "/out.txt"};
    args.insert(args.end(), options.begin(), options.end());
    EngineProcess fitter(TAVRIK_FIT_PATH, args, dir);
    // A fitter that stops at its options reads none of this.
    fitter.send(input.empty() ? positions : input);
    fitter.closeInput();
    FitRun run;
    run.lines = fitter.readAll(120000);
    run.status = fitter.wait(120000);
    return run;
  }

  // The default weight lines with the replacements given, line by line,
  // cut after the given number of bytes when cut is set.
  std::string startFile(const std::vector<std::pair<size_t, std::string>>& replaced, size_t cut = std::string::npos) {
    std::vector<std::string> lines = defaultLines;
    // Indexes count from 0 and must lie inside defaultLines. A replacement may hold line feeds
    // itself; it then becomes several lines and moves the later ones down.
    for (const auto& [index, text] : replaced) lines[index] = text;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before a fitter opens it. With cut at npos, substr keeps everything.
    std::ofstream(dir + "/start.txt") << text.substr(0, cut);
    return dir + "/start.txt";
  }

  // Members are initialised in the order they are declared, so scratch has to stay above dir,
  // which takes its path.
  ScratchDir scratch;
  const std::string dir = scratch.path;
  const std::string positions = labelledBenchPositions();
  std::vector<std::string> defaultLines;
};

// The whole line must match, but other lines may stand around it.
bool holds(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Mid_Pawn's 64 values, the last one given.
std::string pawnLine(const std::string& last, const std::string& close = "\",") {
  // The 63 zeros and last make 64 values. Passing "0 0" as last gives 65, and an empty close
  // leaves off both the quote and the comma.
  std::string line = "\"Mid_Pawn";
  for (int i = 0; i < 63; ++i) line += " 0";
  return line + " " + last + close;
}

TEST_F(FitWeightsTest, BadOptionValuesStopTheFitWithTheirReason) {
  const struct {
    std::vector<std::string> options;
    int status;
    const char* line;
  } cases[] = {
      {{"--terms", "Bogus"}, 2, "tavrik-fit: --terms: the evaluation has no term Bogus"},
      {{"--terms", "Pawn,Bogus"}, 2, "tavrik-fit: --terms: the evaluation has no term Bogus"},
      {{"--terms", ","}, 2, "tavrik-fit: --terms takes a list of terms, such as Pawn,Knight"},
      // A term with no 64-entry table frees nothing.
      {{"--terms", "BishopsPair"}, 1, "tavrik-fit: no weight is free to fit"},
      {{"--rate", "nan"}, 2, "tavrik-fit: --rate takes a number above 0, not nan"},
      {{"--rate", "0"}, 2, "tavrik-fit: --rate takes a number above 0, not 0"},
      {{"--rate", "1x"}, 2, "tavrik-fit: --rate takes a number above 0, not 1x"},
      {{"--passes", "abc"}, 2, "tavrik-fit: --passes takes a whole number from 0 up, not abc"},
      {{"--passes", "-5"}, 2, "tavrik-fit: --passes takes a whole number from 0 up, not -5"},
      {{"--passes", "99999999999"}, 2, "tavrik-fit: --passes takes a whole number from 0 up, not 99999999999"},
      {{"--l2", "-1"}, 2, "tavrik-fit: --l2 takes a number from 0 up, not -1"},
      {{"--score-weight", "1.5"}, 2, "tavrik-fit: --score-weight takes a number from 0 to 1, not 1.5"},
      {{"--score-weight", "-0.1"}, 2, "tavrik-fit: --score-weight takes a number from 0 up, not -0.1"},
      {{"--batch", "-1"}, 2, "tavrik-fit: --batch takes a whole number from 0 up, not -1"},
      {{"--l2", "inf"}, 2, "tavrik-fit: --l2 takes a number from 0 up, not inf"},
      {{"--min-positions", "many"}, 2, "tavrik-fit: --min-positions takes a whole number from 0 up, not many"},
      {{"--threads", "100000"}, 2, "tavrik-fit: --threads takes a whole number from 1 to 64, not 100000"},
      {{"--threads", "0"}, 2, "tavrik-fit: --threads takes a whole number from 1 to 64, not 0"},
      {{"--out", "/nonexistent-dir/out.txt"}, 1, "tavrik-fit: cannot write /nonexistent-dir/out.txt"},
      {{"--out", "/tmp"}, 1, "tavrik-fit: cannot write /tmp"},
      {{"--start", "/nonexistent-dir/start.txt"}, 1, "tavrik-fit: cannot read /nonexistent-dir/start.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[0] + " " + c.options[1]);
    const FitRun run = fit(c.options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE(holds(run.lines, c.line)) << joined(run.lines);
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.txt"));
  }
}

TEST_F(FitWeightsTest, DamagedStartFileStopsTheFitAtItsLine) {
  const std::string at = dir + "/start.txt line ";
  // Half of the third line has lost its closing quote and comma. The cut is the length of the
  // first two lines, plus 2 for their line feeds, plus this half; with lines of 100 and 120 bytes
  // and a half of 50 that is 272 bytes.
  const std::string half = defaultLines[2].substr(0, defaultLines[2].size() / 2);
  const struct {
    const char* name;
    std::vector<std::pair<size_t, std::string>> replaced;
    size_t cut;
    std::string line;
  } cases[] = {
      {"cut inside its third line",
       {},
       defaultLines[0].size() + defaultLines[1].size() + 2 + half.size(),
       at + "3: not a weight line in double quotes (the file may be cut short)"},
      {"a line without its closing quote",
       {{0, pawnLine("0", "")}},
       std::string::npos,
       at + "1: not a weight line in double quotes (the file may be cut short)"},
      {"values missing", {{1, "\"End_Pawn 1 2 3\","}}, std::string::npos, at + "2: End_Pawn holds 3 values, not 64"},
      {"a value too many", {{0, pawnLine("0 0")}}, std::string::npos, at + "1: Mid_Pawn holds 65 values, not 64"},
      {"a word",
       {{0, pawnLine("x1")}},
       std::string::npos,
       at + "1: Mid_Pawn value x1 is not a whole number from -1000 to 1000"},
      {"a fraction",
       {{0, pawnLine("1.5")}},
       std::string::npos,
       at + "1: Mid_Pawn value 1.5 is not a whole number from -1000 to 1000"},
      {"just above the limit",
       {{0, pawnLine("1001")}},
       std::string::npos,
       at + "1: Mid_Pawn value 1001 is not a whole number from -1000 to 1000"},
      {"beyond int32",
       {{0, pawnLine("-2147483649")}},
       std::string::npos,
       at + "1: Mid_Pawn value -2147483649 is not a whole number from -1000 to 1000"},
      {"an unknown name",
       {{4, "\"Mid_Bogus 1 2\","}},
       std::string::npos,
       at + "5: the evaluation has no weight Mid_Bogus"},
      {"a name alone in quotes", {{4, "\"\","}}, std::string::npos, at + "5: the evaluation has no weight "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FitRun run = fit({"--start", startFile(c.replaced, c.cut)});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(holds(run.lines, "tavrik-fit: " + c.line)) << joined(run.lines);
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.txt"));
  }
}

// A sound start file, with a comment, a blank line, the limits themselves
// and a line without its comma, goes through a fit that writes every
// parameter's line.
TEST_F(FitWeightsTest, SoundStartFileAndOptionsFitAndWrite) {
  // The 62 zeros and the two limits again make 64 values, so only the missing comma sets this line
  // apart from a written one.
  std::string limits = "\"Mid_Pawn";
  for (int i = 0; i < 62; ++i) limits += " 0";
  limits += " 1000 -1000\"";
  // This one replacement becomes three lines: the comment, the blank line and the weights.
  const std::string start = startFile({{0, "# Mid_Pawn at the limits\n\n" + limits}});
  const FitRun run = fit({"--start", start, "--threads", "3", "--rate", "0.5", "--l2", "0", "--terms", "Pawn,Knight"});
  EXPECT_EQ(run.status, 0) << joined(run.lines);
  // Calling back() on an empty vector is undefined, so the test must end here if nothing was
  // printed.
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.back(), "weights written to " + dir + "/out.txt");
  std::ifstream in(dir + "/out.txt");
  int count = 0;
  // The comma is required on each written line, although the Mid_Pawn line went in without one.
  for (std::string line; std::getline(in, line); ++count) EXPECT_EQ(line.back(), ',') << line;
  EXPECT_EQ(count, PARAM_COUNT);
}

// The values of a file of weight lines, in the order of the weight vector.
std::vector<int> fittedValues(const std::string& fileName) {
  std::vector<int> values;
  std::ifstream in(fileName);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line.substr(1, line.find('"', 1) - 1));
    std::string name;
    words >> name;
    for (int value; words >> value;) values.push_back(value);
  }
  return values;
}

// Whether the evaluation gives weight w a value that no fit moves: every
// entry of a table that is not a 64-entry one, the anchoring and zero rows,
// and the pawn tables' first and eighth ranks.
bool givenWeight(int w) {
  for (int p = 0; p < PARAM_COUNT; ++p) {
    const WeightParam& param = WeightParams[size_t(p)];
    if (w < param.offset || w >= param.offset + param.count) continue;
    const int k = w - param.offset;
    if (param.count != 64) return true;
    if (PawnSquareParams[size_t(p)] && (k < 8 || k >= 56)) return true;
    auto within = [&](const WeightRange& range) {
      return range.param == p && k >= range.first && k < range.first + range.count;
    };
    return std::any_of(std::begin(AnchoredWeights), std::end(AnchoredWeights), within) ||
           std::any_of(std::begin(ZeroWeights), std::end(ZeroWeights), within);
  }
  return true;
}

// Full passes, mini-batches and labels blended with the search score each
// give the same weights on one thread and on several, and move free
// entries only, with the tables' means free: every value the evaluation
// gives stays as it was.
TEST_F(FitWeightsTest, FitsAreTheSameOnAnyThreadCountAndKeepGivenValues) {
  // Each bench position twice, in two games and with other move counters,
  // won by the side with more material, so that the validating games hold
  // positions the training games teach; each line has a search score for the
  // blend to take.
  std::string input;
  for (int i = 0; *BenchPositions[i]; ++i) {
    const std::string fen = BenchPositions[i];
    int material = 0;
    for (char c : fen.substr(0, fen.find(' '))) {
      const size_t piece = std::string("pnbrqPNBRQ").find(c);
      if (piece != std::string::npos) material += (piece < 5 ? -1 : 1) * ("13359"[piece % 5] - '0');
    }
    const std::string result = material > 0 ? "1 " : material < 0 ? "0 " : "= ";
    const std::string placement = fen.substr(0, fen.rfind(' ', fen.rfind(' ') - 1));
    const std::string score = " " + std::to_string(i * 37 % 400 - 200) + "\n";
    input += result + fen + " # " + std::to_string(2 * i) + score;
    input += result + placement + " 0 " + std::to_string(100 + i) + " # " + std::to_string(2 * i + 1) + score;
  }
  const std::vector<std::string> modes[] = {
      {"--passes", "4"},
      {"--batch", "8", "--passes", "4"},
      {"--batch", "8", "--passes", "4", "--score-weight", "0.5"},
  };
  for (const std::vector<std::string>& mode : modes) {
    SCOPED_TRACE(mode[0] + " " + mode[1]);
    std::vector<std::vector<int>> runs;
    for (const char* threads : {"1", "3"}) {
      std::vector<std::string> options = mode;
      options.insert(options.end(), {"--rate", "4", "--threads", threads});
      const FitRun run = fit(options, input);
      ASSERT_EQ(run.status, 0) << joined(run.lines);
      runs.push_back(fittedValues(dir + "/out.txt"));
      std::filesystem::remove(dir + "/out.txt");
    }
    EXPECT_EQ(runs[0], runs[1]);
    ASSERT_EQ(runs[0].size(), size_t(WEIGHT_COUNT));
    int moved = 0;
    for (int w = 0; w < WEIGHT_COUNT; ++w) {
      if (runs[0][size_t(w)] == Weights[size_t(w)]) continue;
      EXPECT_FALSE(givenWeight(w)) << "weight " << w << " moved from " << Weights[size_t(w)];
      ++moved;
    }
    EXPECT_GT(moved, 0);
  }
}

}  // namespace
