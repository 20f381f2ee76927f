// ThreadSanitizer checks these tests: the search reads the stop flags and the table that threads share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board/movegen.h"
#include "board/movetext.h"
#include "board/position.h"
#include "eval/evaluate.h"
#include "search/search.h"
#include "search/searcher.h"
#include "search/tt.h"
#include "support/shared_files.h"
#include "support/syzygy.h"
#include "tablebase/tablebase.h"

namespace {

// White: Ra8 mates at once.
const char* MATE_IN_ONE = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
// White: Bb7 mates at once with bishop against knight, which is no dead draw.
const char* MINOR_PIECE_MATE = "k1B5/n1K5/8/8/8/8/8/8 w - - 0 1";
// White: Kf7 (or Kg6) and the queen mates next move; no mate in one.
const char* MATE_IN_TWO = "7k/8/5K2/8/8/8/8/Q7 w - - 0 1";
// White: Qg8+ Rxg8 Nf7 is a smothered mate; nothing mates sooner. The quiet
// mating move after a queen sacrifice is pruned at shallow depths.
const char* SMOTHERED_MATE = "4r2k/6pp/7N/3Q4/8/8/5PPP/6K1 w - - 0 1";
// Black to move is checkmated.
const char* MATED = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
// Black to move has no move and is not in check.
const char* STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
// White wins the queen with the fork Nc7+.
const char* FORK = "q3k3/5ppp/8/1N6/8/8/5PPP/6K1 w - - 0 1";
// White to move mates with Rh1; after a pass Black's only move Kh7 runs
// into the same mate.
const char* MATE_BEHIND_PASS = "7k/5K2/8/8/8/8/8/R7 w - - 0 1";
// Black to move: Kh7 is the only legal move.
const char* ONE_MOVE = "7k/5K2/8/8/8/8/8/R7 b - - 0 1";
// Quiet middlegame position without captures for White.
const char* QUIET = "r1bqkbnr/pppppppp/2n5/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2";
// King and pawn against king: no capture for either side.
const char* PAWN_ENDING = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(allocateClusters(1 << 16));
    TT.generation = 0;
    s->tbProbeDepth = 1;
  }

  void load(const char* fen) { ASSERT_TRUE(setFen(s->position, fen)) << fen; }

  // Iterative deepening with the full window, as the root iterations 1 to 3 do.
  int deepen(int depth) {
    int score = 0;
    for (int d = 1; d <= depth; ++d) {
      s->rootDepth = d;
      score = search(*s, -MATE_SCORE, MATE_SCORE, d, 0, AFTER_MOVE, AT_ROOT, MOVE_NONE);
    }
    return score;
  }

  std::string pvText() const {
    std::string text;
    for (int i = 0; i < s->pvLength[0]; ++i) text += (i ? " " : "") + moveToUci(s->pv[0][i]);
    return text;
  }

  int staticEval() { return evaluate(s->evalScratch, s->position, s->pawnTable); }

  bool tableHas(int ply, TTHit& hit) { return probe(fullKey(s->position), ply, hit); }

  std::unique_ptr<Searcher> s = std::make_unique<Searcher>();
};

TEST_F(SearchTest, MateInOneScoresMateAtPlyOne) {
  load(MATE_IN_ONE);
  EXPECT_EQ(deepen(3), MATE_SCORE - 1);
  EXPECT_EQ(pvText(), "a1a8");
  load(MINOR_PIECE_MATE);
  EXPECT_EQ(deepen(3), MATE_SCORE - 1);
  EXPECT_EQ(pvText(), "c8b7");
}

TEST_F(SearchTest, MateInTwoScoresMateAtPlyThree) {
  load(MATE_IN_TWO);
  EXPECT_EQ(deepen(5), MATE_SCORE - 3);
  EXPECT_EQ(s->pvLength[0], 3);
  load(SMOTHERED_MATE);
  EXPECT_EQ(deepen(12), MATE_SCORE - 3);
  EXPECT_EQ(pvText(), "d5g8 e8g8 h6f7");
}

TEST_F(SearchTest, TacticalWinIsFound) {
  load(FORK);
  const int before = staticEval();
  const int score = deepen(6);
  EXPECT_EQ(moveToUci(s->pv[0][0]), "b5c7");
  EXPECT_LT(before, -300);
  // The fork wins the queen and leaves a knight up.
  EXPECT_GT(score, 100);
}

TEST_F(SearchTest, StalemateScoresZero) {
  load(STALEMATE);
  EXPECT_EQ(deepen(4), 0);
  EXPECT_EQ(s->pvLength[0], 0);
}

TEST_F(SearchTest, CheckmateScoresByPly) {
  load(MATED);
  for (int ply : {1, 5, 20}) {
    EXPECT_EQ(search(*s, -MATE_SCORE, MATE_SCORE, 3, ply, AFTER_MOVE, BELOW_ROOT, MOVE_NONE), ply - MATE_SCORE) << ply;
  }
  EXPECT_EQ(search(*s, -MATE_SCORE, MATE_SCORE, 3, 5, AFTER_MOVE, BELOW_ROOT, MOVE_NONE), -32762);
  // The quiescence search sees the same mate and keeps it as an upper bound.
  EXPECT_EQ(qsearch(*s, -100, 100, 3, 0), 3 - MATE_SCORE);
  TTHit hit;
  ASSERT_TRUE(tableHas(3, hit));
  EXPECT_EQ(hit.depth, 0);
  EXPECT_EQ(hit.bound, BOUND_UPPER);
}

TEST_F(SearchTest, MateBehindANullMoveReturnsBeta) {
  load(MATE_BEHIND_PASS);
  // Close enough above beta that reverse futility does not cut first.
  const int beta = staticEval() - 50;
  EXPECT_EQ(search(*s, beta - 1, beta, 7, 1, AFTER_MOVE, BELOW_ROOT, MOVE_NONE), beta);
  // Without the pass the mate itself is found.
  ASSERT_TRUE(allocateClusters(1 << 16));
  EXPECT_EQ(search(*s, -MATE_SCORE, MATE_SCORE, 3, 1, AFTER_MOVE, BELOW_ROOT, MOVE_NONE), MATE_SCORE - 2);
}

TEST_F(SearchTest, VerificationWithoutOtherMovesScoresMatedAndStoresNothing) {
  load(ONE_MOVE);
  const Move only = parseMove("h8h7", s->position);
  ASSERT_NE(only, MOVE_NONE);
  EXPECT_EQ(search(*s, -50, -49, 3, 2, AFTER_MOVE, BELOW_ROOT, only), 2 - MATE_SCORE);
  TTHit hit;
  EXPECT_FALSE(tableHas(2, hit));
}

TEST_F(SearchTest, HaltReturnsZeroAndLeavesTheRootEntryOfTheLastFinishedIteration) {
  load(FORK);
  s->limits.nodeLimit = 2000;
  int depth = 0;
  int score = 0;
  while (!(s->flags.load() & FLAG_HALT)) {
    s->rootDepth = ++depth;
    score = search(*s, -MATE_SCORE, MATE_SCORE, depth, 0, AFTER_MOVE, AT_ROOT, MOVE_NONE);
  }
  EXPECT_EQ(score, 0);
  ASSERT_GT(depth, 1);
  // The node after the limit is refused before it is counted, and the levels
  // above it return at once without counting another.
  EXPECT_EQ(s->nodes.load(), 2000u);
  TTHit hit;
  ASSERT_TRUE(tableHas(0, hit));
  EXPECT_EQ(hit.depth, depth - 1);
}

TEST_F(SearchTest, SameSearchTwiceGivesTheSameTree) {
  load(FORK);
  const int score = deepen(7);
  const uint64_t nodes = s->nodes.load();
  s = std::make_unique<Searcher>();
  s->tbProbeDepth = 1;
  ASSERT_TRUE(allocateClusters(1 << 16));
  load(FORK);
  EXPECT_EQ(deepen(7), score);
  EXPECT_EQ(s->nodes.load(), nodes);
}

TEST_F(SearchTest, DepthZeroRunsQuiescenceOnlyAboveSkillTen) {
  load(PAWN_ENDING);
  s->skillLevel = 11;
  search(*s, -MATE_SCORE, MATE_SCORE, 0, 1, AFTER_MOVE, BELOW_ROOT, MOVE_NONE);
  EXPECT_EQ(s->nodes.load(), 1u);  // no capture to try
  s->nodes = 0;
  s->skillLevel = 10;
  search(*s, -MATE_SCORE, MATE_SCORE, 0, 1, AFTER_MOVE, BELOW_ROOT, MOVE_NONE);
  EXPECT_GT(s->nodes.load(), 1u);
}

// Thirty-two queens, the two armies in contact on the middle ranks.
const char* CONTACT_QUEENS = "4k3/8/qqqqqqqq/qqqqqqqq/QQQQQQQQ/QQQQQQQQ/8/4K3 w - - 0 1";

// Boards no game reaches still give a search that ends: the node budget is
// far above what each needs, and the search must finish inside it.
TEST_F(SearchTest, CrowdedBoardsFinishWellInsideANodeBudget) {
  struct Case {
    const char* fen;
    int depth;
    int skill;
  };
  const Case cases[] = {
      // Every queen defended: equal queen trades in every order.
      {"qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1", 2, 20},
      {"qqqqkqqq/qqqqqqqq/8/8/8/8/QQQQQQQQ/QQQQKQQQ w - - 0 1", 2, 10},
      // Thirty-two queens in contact: every queen has captures at once.
      {CONTACT_QUEENS, 2, 20},
      {CONTACT_QUEENS, 2, 10},
      // Fifteen black pawns: captures and promotions everywhere; low skill
      // levels still reach the capture search through razoring.
      {"rnbqkbn1/rpppppp1/RPPPPPPP/RNBQKNnr/pppp4/ppppp3/RPPRPR2/8 w - - 0 1", 8, 20},
      {"rnbqkbn1/rpppppp1/RPPPPPPP/RNBQKNnr/pppp4/ppppp3/RPPRPR2/8 w - - 0 1", 8, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    s = std::make_unique<Searcher>();
    ASSERT_TRUE(allocateClusters(1 << 16));
    s->skillLevel = c.skill;
    s->limits.nodeLimit = 5000000;
    load(c.fen);
    deepen(c.depth);
    EXPECT_FALSE(s->flags.load() & FLAG_HALT) << "skill " << c.skill << ": " << s->nodes.load() << " nodes";
  }
}

// With every continuation history at its top, the history extension applies
// to quiet moves of every node; deep in the tree it must stop, or the depth
// never falls and lines run to the ply limit.
TEST_F(SearchTest, HistoryExtensionsStopDeepInTheTree) {
  for (const char* fen : {START_FEN, SMOTHERED_MATE}) {
    for (int skill : {10, 20}) {
      SCOPED_TRACE(std::string(fen) + " skill " + std::to_string(skill));
      s = std::make_unique<Searcher>();
      for (auto* table : {&s->counterMoveHistory, &s->followUpHistory})
        std::fill_n(&(*table)[0][0][0][0], sizeof(*table) / sizeof(int32_t), 20000);
      ASSERT_TRUE(allocateClusters(1 << 16));
      s->skillLevel = skill;
      s->limits.nodeLimit = 1000000;
      load(fen);
      deepen(4);
      EXPECT_FALSE(s->flags.load() & FLAG_HALT) << s->nodes.load() << " nodes";
      EXPECT_LT(s->selDepth, 40);  // not the ply limit
    }
  }
}

// One capture search stays within its node allowance, plus one look at each
// move left above the node that ran out; what it stores then cannot cut a
// complete search. An ordinary one runs to its end and stores its own depth.
TEST_F(SearchTest, CaptureSearchEndsWithItsAllowanceAndMarksItsEntries) {
  load(CONTACT_QUEENS);
  qsearch(*s, -MATE_SCORE, MATE_SCORE, 1, 0);
  EXPECT_GT(s->nodes.load(), QS_NODE_ALLOWANCE);
  EXPECT_LE(s->nodes.load(), QS_NODE_ALLOWANCE + uint64_t(MAX_SEARCH_PLY) * MAX_MOVES);
  TTHit hit;
  ASSERT_TRUE(tableHas(1, hit));
  EXPECT_LT(hit.depth, -1);

  s->nodes = 0;
  load(FORK);
  qsearch(*s, -MATE_SCORE, MATE_SCORE, 1, 0);
  EXPECT_LE(s->nodes.load(), QS_NODE_ALLOWANCE);
  ASSERT_TRUE(tableHas(1, hit));
  EXPECT_EQ(hit.depth, 0);
}

// A node beyond the allowance tries no move: it stands pat, and in check it
// is mated without a legal evasion and takes the evaluation with one.
TEST_F(SearchTest, NodesBeyondTheAllowanceAnswerWithoutSearching) {
  const struct {
    const char* fen;
    bool mated;
  } cases[] = {
      {CONTACT_QUEENS, false},
      {FORK, false},
      {MATED, true},
      {"4k3/8/8/8/8/8/4r3/R3K3 w - - 0 1", false},  // in check, with evasions
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fen);
    load(c.fen);
    s->captureSearchStart = 1;
    s->nodes = QS_NODE_ALLOWANCE + 1;
    const int v = qsearch(*s, -MATE_SCORE, MATE_SCORE, 3, -1);
    EXPECT_EQ(s->nodes.load(), QS_NODE_ALLOWANCE + 2);
    EXPECT_EQ(v, c.mated ? 3 - MATE_SCORE : staticEvaluation(*s));
  }
}

TEST_F(SearchTest, PlyLimitReturnsTheStaticEvaluation) {
  load(QUIET);
  const int eval = staticEval();
  EXPECT_EQ(qsearch(*s, -MATE_SCORE, MATE_SCORE, 127, 0), eval);
  EXPECT_EQ(search(*s, -MATE_SCORE, MATE_SCORE, 4, 127, AFTER_MOVE, BELOW_ROOT, MOVE_NONE), eval);
  EXPECT_EQ(s->nodes.load(), 2u);
  load(MATED);
  EXPECT_EQ(qsearch(*s, -MATE_SCORE, MATE_SCORE, 127, 0), 0);
}

// Twenty-four queens evaluate beyond the tablebase band; the searches take
// the evaluation held below it, so it never reads as a proved win or a mate.
TEST_F(SearchTest, StaticEvaluationStaysBelowTheTablebaseAndMateBands) {
  static_assert(STATIC_EVAL_LIMIT < TB_WIN_SCORE - MAX_PLY);
  for (const char* fen : {"7k/8/8/8/QQQ1QQQ1/QQ1QQQQ1/Q1QQQQQ1/1QQQQQQK w - - 0 1",
                          "7k/8/8/8/QQQ1QQQ1/QQ1QQQQ1/Q1QQQQQ1/1QQQQQQK b - - 0 1"}) {
    SCOPED_TRACE(fen);
    load(fen);
    const int raw = staticEval();
    ASSERT_GT(std::abs(raw), STATIC_EVAL_LIMIT);
    const int held = raw > 0 ? STATIC_EVAL_LIMIT : -STATIC_EVAL_LIMIT;
    EXPECT_EQ(staticEvaluation(*s), held);
    // The ply limit returns the static evaluation of either search.
    EXPECT_EQ(qsearch(*s, -MATE_SCORE, MATE_SCORE, 127, 0), held);
    EXPECT_EQ(search(*s, -MATE_SCORE, MATE_SCORE, 4, 127, AFTER_MOVE, BELOW_ROOT, MOVE_NONE), held);
  }
}

// The strength limit's evaluation noise depends on the position and the
// search's seed alone: within a search a position reads the same whatever
// was evaluated between (so its table entries agree), positions and seeds
// differ, and every value lies within the amplitude of the plain one.
TEST_F(SearchTest, EvaluationNoiseIsTheSameForTheSamePositionAndSeed) {
  constexpr int32_t amplitude = 200;
  load(QUIET);
  MoveList list;
  generateAll(s->position, list);
  // The noise of each position after a legal move, in the order given.
  auto noises = [&](uint64_t seed, bool reversed) {
    std::vector<int> found(list.count, 0);
    for (uint64_t k = 0; k < list.count; ++k) {
      const uint64_t i = reversed ? list.count - 1 - k : k;
      if (!makeMove(s->position, list.entries[i].move)) continue;
      s->limits.evalNoise = 0;
      const int plain = staticEvaluation(*s);
      EXPECT_EQ(plain, staticEval());
      s->limits.evalNoise = amplitude;
      s->limits.noiseSeed = seed;
      found[i] = staticEvaluation(*s) - plain;
      EXPECT_LE(std::abs(found[i]), amplitude);
      unmakeMove(s->position);
    }
    return found;
  };
  const std::vector<int> first = noises(1, false);
  EXPECT_EQ(noises(1, true), first);
  EXPECT_NE(noises(2, false), first);
  EXPECT_NE(std::count(first.begin(), first.end(), first[0]), std::ptrdiff_t(first.size()));
}

TEST_F(SearchTest, QuiescenceStandsPatWithoutStoring) {
  load(QUIET);
  const int eval = staticEval();
  EXPECT_EQ(qsearch(*s, eval - 10, eval, 2, 0), eval);
  TTHit hit;
  EXPECT_FALSE(tableHas(2, hit));
  // Below beta the evaluation is returned and kept as an upper bound.
  EXPECT_EQ(qsearch(*s, -MATE_SCORE, MATE_SCORE, 2, 0), eval);
  ASSERT_TRUE(tableHas(2, hit));
  EXPECT_EQ(hit.bound, BOUND_UPPER);
  EXPECT_EQ(hit.score, eval);
}

TEST_F(SearchTest, QuiescenceSkipsOnlyLosingCaptures) {
  // Qxd5 loses the queen to exd5's recapture; Nxd5 trades evenly.
  load("4k3/8/4p3/3p4/8/8/3Q4/4K3 w - - 0 1");
  qsearch(*s, -MATE_SCORE, MATE_SCORE, 1, 0);
  EXPECT_EQ(s->nodes.load(), 1u);
  s->nodes = 0;
  load("4k3/8/2n5/3n4/8/4N3/8/4K3 w - - 0 1");
  qsearch(*s, -MATE_SCORE, MATE_SCORE, 1, 0);
  EXPECT_GT(s->nodes.load(), 1u);
}

TEST_F(SearchTest, QuiescenceEntryDepthDependsOnTheLevel) {
  load(QUIET);
  const uint64_t key = fullKey(s->position);
  store(MOVE_NONE, -1234, -1, 2, BOUND_UPPER, key);
  TTHit hit;
  // Deeper levels accept the depth -1 entry and cut without storing.
  EXPECT_EQ(qsearch(*s, 99, 100, 2, -1), -1234);
  ASSERT_TRUE(tableHas(2, hit));
  EXPECT_EQ(hit.depth, -1);
  // The first level needs depth 0: it searches and stores its own result.
  EXPECT_EQ(qsearch(*s, 99, 100, 2, 0), -1234);
  ASSERT_TRUE(tableHas(2, hit));
  EXPECT_EQ(hit.depth, 0);
}

// In-search win/draw/loss probes with the tables loaded; they are unloaded
// again after each test so that no other search sees them.
class TablebaseSearchTest : public SearchTest {
 protected:
  void SetUp() override {
    if (!requireSyzygy()) return;
    SearchTest::SetUp();
    tbInit(syzygyDir());
    ASSERT_GE(tbLargest(), 4);
  }
  void TearDown() override { tbInit(""); }

  // A fresh table each time: a stored tablebase bound would refine the next
  // static evaluation.
  int probeAt(const char* fen, int alpha, int beta, int depth, int ply) {
    EXPECT_TRUE(allocateClusters(1 << 16));
    load(fen);
    s->tbHits = 0;
    return search(*s, alpha, beta, depth, ply, AFTER_MOVE, BELOW_ROOT, MOVE_NONE);
  }
};

const char* QUEEN_WINS = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
const char* QUEEN_LOSES = "4k3/8/8/8/8/8/8/3QK3 b - - 0 1";
const char* ROOK_FALLS = "8/8/8/8/8/1k6/8/rK6 w - - 0 1";  // the king takes the rook: a draw

TEST_F(TablebaseSearchTest, WinAboveBetaReturnsAndStoresTheTablebaseScore) {
  EXPECT_EQ(probeAt(QUEEN_WINS, 50, 100, 2, 7), 22632);
  EXPECT_EQ(s->tbHits.load(), 1u);
  TTHit hit;
  ASSERT_TRUE(tableHas(3, hit));
  EXPECT_EQ(hit.score, 22632);
  EXPECT_EQ(hit.depth, -128);
  EXPECT_EQ(hit.bound, BOUND_LOWER);
  EXPECT_EQ(hit.move, MOVE_NONE);
}

TEST_F(TablebaseSearchTest, ResultOnTheWrongSideOfTheWindowIsCountedButNotUsed) {
  EXPECT_LT(probeAt(QUEEN_WINS, 22700, 22701, 2, 7), 22632);
  EXPECT_EQ(s->tbHits.load(), 1u);
  EXPECT_EQ(probeAt(QUEEN_LOSES, -100, -99, 2, 4), 4 - TB_WIN_SCORE);       // at or below alpha: used
  EXPECT_NE(probeAt(QUEEN_LOSES, -30000, -29999, 2, 4), 4 - TB_WIN_SCORE);  // above alpha: searched
  EXPECT_EQ(s->tbHits.load(), 1u);
}

TEST_F(TablebaseSearchTest, DrawReturnsZeroWhateverTheWindow) {
  EXPECT_EQ(probeAt(ROOK_FALLS, 100, 200, 2, 3), 0);
  EXPECT_EQ(probeAt(ROOK_FALLS, -200, -100, 2, 3), 0);
  EXPECT_EQ(s->tbHits.load(), 1u);
}

TEST_F(TablebaseSearchTest, NoProbeAtDepthOneAtTheRootWithAFiftyMoveCountOrWithCastling) {
  probeAt(QUEEN_WINS, 50, 100, 1, 7);
  EXPECT_EQ(s->tbHits.load(), 0u) << "depth 1";
  load(QUEEN_WINS);
  s->tbHits = 0;
  s->rootDepth = 2;
  search(*s, -MATE_SCORE, MATE_SCORE, 2, 0, AFTER_MOVE, AT_ROOT, MOVE_NONE);
  EXPECT_EQ(s->tbHits.load(), 0u) << "root";
  TTHit hit;
  ASSERT_TRUE(tableHas(0, hit));
  EXPECT_EQ(hit.depth, 2);
  probeAt("4k3/8/8/8/8/8/8/3QK3 w - - 5 10", 50, 100, 2, 7);
  EXPECT_EQ(s->tbHits.load(), 0u) << "fifty-move counter not 0";
  probeAt("4k3/8/8/8/8/8/8/4K2R w K - 0 1", 50, 100, 2, 7);
  EXPECT_EQ(s->tbHits.load(), 0u) << "castling possible";
}

}  // namespace
