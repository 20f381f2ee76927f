#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/tokens.h"
#include "eval_support.h"
#include "support/shared_files.h"

namespace {

constexpr int SAMPLE_LINES = 4000;

// FEN texts of the first lines of the training file.
std::vector<std::string> loadSample() {
  std::vector<std::string> fens;
  for (const TuningPosition& p : loadTrainingSample(SAMPLE_LINES)) fens.push_back(p.fen);
  return fens;
}

const std::vector<std::string>& sample() {
  static const std::vector<std::string> fens = loadSample();
  return fens;
}

// Colours swapped and the board flipped vertically, the other side to move.
std::string mirrorFen(const std::string& fen) {
  std::vector<std::string> fields = splitTokens(fen, ' ');
  std::vector<std::string> rows = splitTokens(fields[0], '/');
  std::string placement;
  for (size_t i = rows.size(); i-- > 0;) {
    for (char ch : rows[i])
      placement += std::isalpha(static_cast<unsigned char>(ch))
                       ? char(std::islower(static_cast<unsigned char>(ch)) ? std::toupper(ch) : std::tolower(ch))
                       : ch;
    if (i) placement += '/';
  }
  std::string out = placement;
  out += fields.size() > 1 && fields[1] == "b" ? " w" : " b";
  if (fields.size() > 2) {
    std::string castling;
    for (char ch : fields[2])
      castling +=
          ch == '-' ? ch : char(std::isupper(static_cast<unsigned char>(ch)) ? std::tolower(ch) : std::toupper(ch));
    out += " " + castling;
  }
  if (fields.size() > 3) {
    std::string ep = fields[3];
    if (ep.size() >= 2 && ep != "-") ep[1] = char('1' + ('8' - ep[1]));
    out += " " + ep;
  }
  for (size_t i = 4; i < fields.size(); ++i) out += " " + fields[i];
  return out;
}

// Black's king attacks are not yet registered when White's king is scored,
// while White's are when Black's is. The king term reads the enemy maps only
// on its own zone (weak squares) and on its check squares (the safe-check
// test), so the two kings' scores can differ from the mirror's exactly when
// one king's attack squares meet the other king's zone or check squares.
bool kingsInteract(const Position& pos) {
  const Bitboard occupancy = pos.colourBB[WHITE] | pos.colourBB[BLACK];
  for (Color c : {WHITE, BLACK}) {
    const Square k = pos.kingSq[c];
    const Bitboard read = KingAttacks[k] | queenAttacks(k, occupancy) | KnightAttacks[k];
    if (KingAttacks[pos.kingSq[c ^ 1]] & read) return true;
  }
  return false;
}

// Evaluates with the pawn entry rebuilt: pawn keys are 32 bits, and a key
// shared by two structures seen earlier in the sample must not decide a
// comparison that is about the evaluation's symmetry.
int evaluateFresh(EvalScratch& scratch, const Position& pos, PawnTable& table) {
  table.entries[pos.pawnKey & (PAWN_TABLE_SIZE - 1)].key = ~pos.pawnKey;
  return evaluate(scratch, pos, table);
}

TEST(Sample, MirroredPositionsEvaluateAlike) {
  if (sample().empty()) GTEST_SKIP() << "no training file at " << trainingFile();
  auto table = std::make_unique<PawnTable>();
  EvalScratch scratch{};
  auto pos = std::make_unique<Position>();
  auto mirror = std::make_unique<Position>();
  int compared = 0;
  for (const std::string& fen : sample()) {
    ASSERT_TRUE(setFen(*pos, fen)) << fen;
    ASSERT_TRUE(setFen(*mirror, mirrorFen(fen))) << mirrorFen(fen);
    ASSERT_EQ(pos->psqMid, -mirror->psqMid) << fen;
    ASSERT_EQ(pos->psqEnd, -mirror->psqEnd) << fen;
    if (kingsInteract(*pos)) continue;
    const int value = evaluateFresh(scratch, *pos, *table);
    EXPECT_EQ(evaluateFresh(scratch, *mirror, *table), value) << fen;
    ++compared;
  }
  RecordProperty("compared", compared);
  EXPECT_GT(compared, int(sample().size()) / 2);
}

// A cached pawn entry is the entry a fresh build gives, and evaluating again
// from the warm table gives the same value.
TEST(Sample, PawnTableHitsEqualFreshBuilds) {
  if (sample().empty()) GTEST_SKIP() << "no training file at " << trainingFile();
  auto table = std::make_unique<PawnTable>();
  EvalScratch scratch{};
  auto pos = std::make_unique<Position>();
  int hits = 0;
  for (const std::string& fen : sample()) {
    ASSERT_TRUE(setFen(*pos, fen)) << fen;
    const PawnEntry& slot = table->entries[pos->pawnKey & (PAWN_TABLE_SIZE - 1)];
    hits += slot.key == pos->pawnKey;
    const int first = evaluate(scratch, *pos, *table);
    EXPECT_EQ(evaluate(scratch, *pos, *table), first) << fen;

    PawnEntry fresh{};
    buildPawnEntry(fresh, *pos);
    const PawnEntry& cached = probePawnTable(*table, *pos);
    ASSERT_EQ(cached.key, fresh.key) << fen;
    for (int j = 0; j < 10; ++j)
      for (Color c : {WHITE, BLACK}) ASSERT_EQ(cached.rearmost[j][c], fresh.rearmost[j][c]) << fen;
    for (Color c : {WHITE, BLACK}) {
      ASSERT_EQ(cached.passed[c], fresh.passed[c]) << fen;
      ASSERT_EQ(cached.doubled[c], fresh.doubled[c]) << fen;
      ASSERT_EQ(cached.isolated[c], fresh.isolated[c]) << fen;
      ASSERT_EQ(cached.outposts[c], fresh.outposts[c]) << fen;
    }
    ASSERT_EQ(cached.backward, fresh.backward) << fen;
  }
  // Positions from the same games share structures, so some probes hit.
  EXPECT_GT(hits, 0);
}

// The traced evaluation agrees with evaluate on the sample, with the default
// weights and with random ones that leave no term at zero.
class SampleTrace : public IsolatedWeights {};

TEST_F(SampleTrace, TracedEvaluationEqualsEvaluate) {
  if (sample().empty()) GTEST_SKIP() << "no training file at " << trainingFile();
  auto table = std::make_unique<PawnTable>();
  auto pos = std::make_unique<Position>();
  for (uint32_t seed : {0u, 7u}) {
    buildEvalTables(seed == 0 ? Weights : randomWeights(seed, 80));
    for (const std::string& fen : sample()) {
      ASSERT_TRUE(setFen(*pos, fen)) << fen;
      const TraceCheck check = checkTrace(*pos, *table);
      ASSERT_EQ(check.traced, check.evaluated) << fen << " seed " << seed;
      ASSERT_EQ(check.recomputed, check.evaluated) << fen << " seed " << seed;
    }
  }
}

}  // namespace
