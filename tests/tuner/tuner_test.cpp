// ThreadSanitizer checks these tests: the fitter splits its work over worker threads.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/platform.h"
#include "support/weight_index.h"
#include "tuner/tuner.h"
#include "tuner/tuner_fixture.h"

namespace {

// With every weight 0 the evaluation is material plus 20 for the side to
// move, so these positions have known White scores.
constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 ";  // + move number: 20
constexpr const char* KQK = "k7/8/8/8/8/8/8/KQ6 w - - 0 ";                                // 1020
// White pawn on b7 instead of b2 and Black's b-pawn gone: a pawn up at full
// phase, 120 plus the weight Mid_Pawn[10].
constexpr const char* PAWN_B7 = "rnbqkbnr/pPpppppp/8/8/8/8/P1PPPPPP/RNBQKBNR w KQkq - 0 ";
const int MID_PAWN_B7 = weightIndex("Mid_Pawn", 9);

TuningPosition labelled(double result, const std::string& fen) {
  TuningPosition p{};
  p.result = result;
  std::strncpy(p.fen, fen.c_str(), sizeof p.fen - 1);
  return p;
}

// n positions of one FEN, made distinct by their move numbers.
std::vector<TuningPosition> repeated(const char* fen, const std::vector<double>& results, int firstMove = 1) {
  std::vector<TuningPosition> positions;
  for (double r : results) positions.push_back(labelled(r, fen + std::to_string(firstMove++)));
  return positions;
}

std::string fileText(const std::vector<TuningPosition>& positions) {
  std::string text;
  for (const TuningPosition& p : positions)
    text += std::string(p.result == 1.0 ? "1" : p.result == 0.0 ? "0" : "=") + " " + p.fen + "\n";
  return text;
}

double sigmoid(double K, double score) { return 1.0 / (1.0 + std::pow(10.0, K * score / -400.0)); }

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Reads a weights file back through the default-line reader: each line
// without its leading quote and trailing quote and comma.
std::vector<int32_t> parseWeightsFile(const std::string& text) {
  resizeWeights(0);
  resizeWeights(WEIGHT_COUNT);
  for (const std::string& line : splitLines(text)) {
    EXPECT_GE(line.size(), 3u);
    EXPECT_EQ(line.front(), '"');
    EXPECT_EQ(line.substr(line.size() - 2), "\",");
    applyWeightLine(std::string_view(line).substr(1, line.size() - 3));
  }
  return Weights;
}

// Twelve worker threads for the length of one test.
struct RunningWorkers {
  TuneDriver driver;
  RunningWorkers() { startTuneWorkers(driver); }
  ~RunningWorkers() { stopTuneWorkers(driver); }
};

using TunerTest = TunerDirTest;

TEST_F(TunerTest, ParamNamesCountFromOneInsideTheirSlice) {
  const struct {
    int index;
    const char* name;
  } cases[] = {
      {weightIndex("Mid_Pawn"), "Mid_Pawn[1]"},
      {weightIndex("Mid_Pawn", 9), "Mid_Pawn[10]"},
      {weightIndex("Mid_Pawn", 63), "Mid_Pawn[64]"},
      {weightIndex("End_Pawn"), "End_Pawn[1]"},
      {weightIndex("Mid_PawnOnBiColor"), "Mid_PawnOnBiColor[1]"},
      {weightIndex("KingDangerInit"), "KingDangerInit[1]"},
      {weightIndex("KingDangerNoEnemyQueen"), "KingDangerNoEnemyQueen[1]"},
      {weightIndex("End_SafePawnThreat"), "End_SafePawnThreat[1]"},
      {WEIGHT_COUNT, "unknown"},
      {-1, "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(paramNameOf(c.index), c.name) << "index " << c.index;
}

TEST_F(TunerTest, ProgressLineLayout) {
  const struct {
    double startError, newError;
    uint32_t seconds;
    int index, epoch, value;
    const char* line;
  } cases[] = {
      {0.1, 0.0892, 3725, weightIndex("Mid_Pawn", 9), 2, -3,
       "01:02:05       0.089200 -10.8 % [2] Mid_Pawn[10] = -3          \r"},
      {0.125, 0.123456789, 0, weightIndex("KingDangerWeakSquares"), 1, 44,
       "00:00:00       0.123457 -1.23457 % [1] KingDangerWeakSquares[1] = 44          \r"},
      {0.2, 0.1, 360000, weightIndex("End_Pawn"), 13, 1,
       "100:00:00       0.100000 -50 % [13] End_Pawn[1] = 1          \r"},
      {2e-5, 1e-5, 59, weightIndex("End_SafePawnThreat"), 7, 0,
       "00:00:59       1e-05000 -50 % [7] End_SafePawnThreat[1] = 0          \r"},
  };
  for (const auto& c : cases) {
    std::string output =
        captureStdout([&] { printTuneProgress(c.startError, c.newError, c.seconds, c.index, c.epoch, c.value); });
    EXPECT_EQ(output, c.line);
  }
}

// The scale search ends one last step (1e-9) below the best value, and
// prints the best value with its error after every pass. A minimum on a
// grid point of the first pass is the hard case: the later bands, added up
// step by step, miss it by a rounding and find nothing as good.
TEST_F(TunerTest, LogisticScaleSearchEndsAtTheMinimumOfTheError) {
  for (double minimum : {1.0, -3.0, 1.2345678, 9.87654321}) {
    std::optional<double> K;
    const std::string output = captureStdout(
        [&] { K = fitLogisticScale([&](double k) { return std::optional<double>((k - minimum) * (k - minimum)); }); });
    ASSERT_TRUE(K.has_value());
    EXPECT_NEAR(*K, minimum, 1e-8) << "minimum " << minimum;
    std::istringstream lines(output);
    std::string line, last;
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      last = line;
    }
    EXPECT_EQ(count, 10) << "minimum " << minimum;
    char expected[64];
    std::snprintf(expected, sizeof expected, "K = %f E = %f", minimum, 0.0);
    EXPECT_EQ(last, expected) << "minimum " << minimum;
  }
  int calls = 0;
  EXPECT_FALSE(fitLogisticScale([&](double) { return ++calls < 5 ? std::optional<double>(1.0) : std::nullopt; }));
  EXPECT_EQ(calls, 5);
}

TEST_F(TunerTest, TotalErrorSharesEqualSlicesAndLeavesTheRemainderOut) {
  installZeroWeights();
  RunningWorkers workers;
  const double K = 1.3;
  const double startLoss = (1 - sigmoid(K, 20)) * (1 - sigmoid(K, 20));
  const double queenLoss = sigmoid(K, 1020) * sigmoid(K, 1020);

  std::vector<TuningPosition> starts = repeated(START, std::vector<double>(24, 1.0));
  std::vector<TuningPosition> queenLast = starts;
  queenLast.push_back(labelled(0.0, std::string(KQK) + "1"));
  std::vector<TuningPosition> queenFirst = queenLast;
  std::swap(queenFirst.front(), queenFirst.back());

  const struct {
    const char* name;
    std::vector<TuningPosition> positions;
    double expected;
  } cases[] = {
      {"none", {}, 0.0},
      {"eleven: every share empty", repeated(KQK, std::vector<double>(11, 0.0)), 0.0},
      {"twelve", repeated(START, std::vector<double>(12, 1.0)), startLoss},
      {"25, the 25th left out", queenLast, startLoss},
      {"25, the first one used", queenFirst, (23 * startLoss + queenLoss) / 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    workers.driver.positions = c.positions;
    std::optional<double> error = totalError(workers.driver, K);
    ASSERT_TRUE(error.has_value());
    EXPECT_NEAR(*error, c.expected, 1e-12);
  }
}

TEST_F(TunerTest, TotalErrorReportsAFenThatDoesNotSetUpAndWorkersCarryOn) {
  installZeroWeights();
  RunningWorkers workers;
  workers.driver.positions = repeated(START, std::vector<double>(12, 1.0));
  workers.driver.positions[5] = labelled(1.0, "8/8/8/8/8/8/8/8 w - - 0 1");
  std::optional<double> error;
  std::string output = captureStdout([&] { error = totalError(workers.driver, 1.0); });
  EXPECT_FALSE(error.has_value());
  EXPECT_EQ(output, "Invalid fen 8/8/8/8/8/8/8/8 w - - 0 1\n");

  workers.driver.positions[5] = labelled(1.0, std::string(START) + "99");
  error = totalError(workers.driver, 1.0);
  ASSERT_TRUE(error.has_value());
  EXPECT_NEAR(*error, (1 - sigmoid(1.0, 20)) * (1 - sigmoid(1.0, 20)), 1e-12);
}

// Six drawn start positions and six b7-pawn positions. With K = 1 the b7
// positions score 120 (66.6%): won ones pull Mid_Pawn[10] up, drawn ones
// down; the start positions never see it, nor does any position see a knight
// on a8, so Mid_Knight[1] changes no error at all.
TEST_F(TunerTest, EpochKeepsOnlyStrictlyBetterChanges) {
  const struct {
    const char* name;
    std::vector<double> pawnResults;
    TuneRange range;
    int index;  // -1: nothing improves
    int value;
  } cases[] = {
      {"won b7 games: up", {1, 1, 1, 1, 1, 0.5}, {MID_PAWN_B7, MID_PAWN_B7 + 1}, MID_PAWN_B7, 1},
      {"drawn b7 games: down", {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, {MID_PAWN_B7, MID_PAWN_B7 + 1}, MID_PAWN_B7, -1},
      {"equal error keeps the value",
       {1, 1, 1, 1, 1, 0.5},
       {weightIndex("Mid_Knight"), weightIndex("Mid_Knight", 1)},
       -1,
       0},
      {"range past the end", {1, 1, 1, 1, 1, 0.5}, {WEIGHT_COUNT, WEIGHT_COUNT + 5}, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("weights.txt");
    installZeroWeights();
    RunningWorkers workers;
    workers.driver.positions = repeated(START, std::vector<double>(6, 0.5));
    for (const TuningPosition& p : repeated(PAWN_B7, c.pawnResults)) workers.driver.positions.push_back(p);
    workers.driver.range = c.range;

    std::vector<int32_t> start(WEIGHT_COUNT, 0);
    std::optional<std::vector<int32_t>> result;
    std::string output = captureStdout([&] { result = tuneEpoch(workers.driver, 1.0, start, 4); });
    ASSERT_TRUE(result.has_value());
    if (c.index < 0) {
      EXPECT_TRUE(result->empty());
      EXPECT_EQ(output, "");
      EXPECT_FALSE(fileExists("weights.txt"));
      continue;
    }
    std::vector<int32_t> expected = start;
    expected[c.index] = c.value;
    EXPECT_EQ(*result, expected);
    EXPECT_NE(output.find("[4] " + paramNameOf(c.index) + " = " + std::to_string(c.value) + "          \r"),
              std::string::npos)
        << output;
    EXPECT_EQ(parseWeightsFile(readFile("weights.txt")), expected);
  }
}

// A run with nothing to learn from says so and does nothing: every error
// would be 0, so the fit of K and the epoch would only print noise.
TEST_F(TunerTest, RunWithoutEnoughDataSaysSoAndWritesNothing) {
  const std::string missing = "info string positions.fen cannot be read: nothing is tuned\n";
  auto tooFew = [](int n) {
    return "info string positions.fen has too few positions (" + std::to_string(n) +
           "; the tuning needs 12): nothing is tuned\n";
  };
  const struct {
    const char* name;
    std::optional<std::string> text;  // nothing: no positions.fen
    std::string output;
  } cases[] = {
      {"no positions.fen", std::nullopt, missing},
      {"empty", "", tooFew(0)},
      {"blank lines only", "\n \n\r\n", tooFew(0)},
      {"eleven", fileText(repeated(KQK, std::vector<double>(11, 0.0))), tooFew(11)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("positions.fen");
    if (c.text) writeFile("positions.fen", *c.text);
    EXPECT_EQ(captureStdout([] { runTune(); }), c.output);
    EXPECT_FALSE(fileExists("weights.txt"));
    EXPECT_FALSE(fileExists("tavrik.txt_1"));
  }
}

// The positions of the epoch tests: six drawn start positions and six b7
// positions, half of them won, with a blank line among them.
std::string pawnFile() {
  std::vector<TuningPosition> positions = repeated(START, std::vector<double>(6, 0.5));
  for (const TuningPosition& p : repeated(PAWN_B7, {1, 1, 1, 0.5, 0.5, 0.5})) positions.push_back(p);
  const std::string text = fileText(positions);
  const size_t middle = text.find('\n', text.size() / 2) + 1;
  return text.substr(0, middle) + "\n" + text.substr(middle);
}

// Mid_Pawn[10] alone is tuned on the start and b7 positions; it moves one unit
// per epoch until the fit is best, and every improving epoch n leaves its
// weights in tavrik.txt_n.
TEST_F(TunerTest, RunImprovesEpochByEpochAndRestoresTheDefaults) {
  const std::vector<int32_t> defaults = Weights;
  ScorePair defaultPsq[PIECE_CODES][64];
  std::memcpy(defaultPsq, Psq, sizeof Psq);
  writeFile("positions.fen", pawnFile());

  std::string output = captureStdout([] { runTune({MID_PAWN_B7, MID_PAWN_B7 + 1}); });

  std::vector<std::string> lines = splitLines(output);
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], "calculate optimal K:");
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(lines[i].rfind("K = ", 0), 0u) << lines[i];

  // Every epoch line but the last is followed by one progress line that
  // overwrites itself with the next epoch line.
  const std::regex progress(R"(\d\d:\d\d:\d\d       0\.\d{6,} -[0-9.e-]+ % \[(\d+)\] Mid_Pawn\[10\] = (\d+) {10}\r)");
  int epochs = 0;
  size_t at = output.find("epoch 1\n");
  ASSERT_NE(at, std::string::npos);
  for (;;) {
    ++epochs;
    std::string epochLine = "epoch " + std::to_string(epochs) + "\n";
    ASSERT_EQ(output.compare(at, epochLine.size(), epochLine), 0) << output.substr(at);
    at += epochLine.size();
    if (at == output.size()) break;
    size_t end = output.find('\r', at);
    ASSERT_NE(end, std::string::npos);
    std::smatch m;
    std::string line = output.substr(at, end + 1 - at);
    ASSERT_TRUE(std::regex_match(line, m, progress)) << line;
    EXPECT_EQ(m[1], std::to_string(epochs));
    EXPECT_EQ(m[2], std::to_string(epochs));
    at = end + 1;
  }
  const int improving = epochs - 1;
  ASSERT_GE(improving, 3);
  EXPECT_EQ(Weights, defaults);
  EXPECT_EQ(std::memcmp(defaultPsq, Psq, sizeof Psq), 0);

  std::vector<int32_t> expected(WEIGHT_COUNT, 0);
  expected[MID_PAWN_B7] = improving;
  EXPECT_EQ(parseWeightsFile(readFile("weights.txt")), expected);
  for (int n = 1; n <= improving; ++n) {
    SCOPED_TRACE("epoch " + std::to_string(n));
    expected[MID_PAWN_B7] = n;
    EXPECT_EQ(parseWeightsFile(readFile("tavrik.txt_" + std::to_string(n))), expected);
  }
  EXPECT_FALSE(fileExists("tavrik.txt_" + std::to_string(epochs)));
}

// A stop ends the run before its next error pass: here once the first epoch
// has left its file, so the second ends before it changes anything.
TEST_F(TunerTest, StopEndsTheRunBetweenPassesWithWholeFiles) {
  const std::vector<int32_t> defaults = Weights;
  writeFile("positions.fen", pawnFile());
  std::string output = captureStdout([] {
    runTune({MID_PAWN_B7, MID_PAWN_B7 + 1}, [] { return fileExists("tavrik.txt_1"); });
  });
  const std::string ending = "epoch 2\ninfo string tune stopped\n";
  ASSERT_GE(output.size(), ending.size());
  EXPECT_EQ(output.substr(output.size() - ending.size()), ending) << output;
  EXPECT_EQ(Weights, defaults);
  std::vector<int32_t> expected(WEIGHT_COUNT, 0);
  expected[MID_PAWN_B7] = 1;
  EXPECT_EQ(parseWeightsFile(readFile("tavrik.txt_1")), expected);
  EXPECT_EQ(parseWeightsFile(readFile("weights.txt")), expected);
  EXPECT_FALSE(fileExists("tavrik.txt_2"));
}

// A bad line or a FEN that does not set up ends the command, not the engine:
// the workers are joined, weights.txt stays as it was and the defaults are
// back in place; the next run works normally.
TEST_F(TunerTest, BadInputEndsTheCommandOnly) {
  const std::vector<int32_t> defaults = Weights;
  const std::string good = std::string("= ") + START + "1\n";
  std::string twelve;
  for (int i = 1; i <= 12; ++i)
    twelve += i == 7 ? std::string("1 8/8/8/8/8/8/8/K7 w - -\n") : "= " + std::string(START) + std::to_string(i) + "\n";
  const struct {
    const char* name;
    std::string file;
    std::string output;
  } cases[] = {
      {"bad first character", good + "x " + START + "2\n", "invalid string: x " + std::string(START) + "2\n"},
      {"over-long FEN", good + "0 " + std::string(130, 'k') + "\n", "invalid length: 130\n"},
      {"FEN without a black king", twelve, "calculate optimal K:\nInvalid fen 8/8/8/8/8/8/8/K7 w - -\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("positions.fen", c.file);
    writeFile("weights.txt", "\"Mid_Pawn 7\",\n");
    std::string output = captureStdout([] { runTune(); });
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(readFile("weights.txt"), "\"Mid_Pawn 7\",\n");
    EXPECT_FALSE(fileExists("tavrik.txt_1"));
    EXPECT_EQ(Weights, defaults);
  }

  writeFile("positions.fen", pawnFile());
  EXPECT_NE(captureStdout([] { runTune({MID_PAWN_B7, MID_PAWN_B7 + 1}); }).find("epoch 2\n"), std::string::npos);
  EXPECT_EQ(Weights, defaults);
}

}  // namespace
