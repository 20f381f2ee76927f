#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "board/position.h"
#include "board/tokens.h"
#include "search/searcher.h"
#include "uci/perft.h"

namespace {

struct PerftCase {
  const char* fen;
  int depth;
  uint64_t nodes;
};

void PrintTo(const PerftCase& c, std::ostream* os) { *os << "{\"" << c.fen << "\", " << c.depth << ", " << c.nodes << "}"; }

class PerftTable : public testing::TestWithParam<PerftCase> {};

TEST_P(PerftTable, CountsLeaves) {
  const PerftCase& c = GetParam();
  auto pos = std::make_unique<Position>();
  ASSERT_TRUE(setFen(*pos, c.fen));
  EXPECT_EQ(perft(*pos, c.depth), c.nodes);
  EXPECT_EQ(pos->undoCount, 0);
}

// The well-known positions: start, Kiwipete, and positions 3 to 6 (4 also
// with colours reversed).
const PerftCase ClassicCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 6, 11030083},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292},
    {"r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 5, 15833292},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4, 3894594},
};

// En-passant pins and discoveries, castling through and into attacks,
// promotions (under-promotions giving check), stalemate traps and a double
// check.
const PerftCase SpecialCases[] = {
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6, 1134888},
    {"8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 6, 1015133},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6, 1440467},
    {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", 5, 117741},
    {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6, 661072},
    {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 6, 803711},
    {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4, 1274206},
    {"r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4, 1720476},
    {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 4, 314346},
    {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", 5, 133987},
    {"2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6, 3821001},
    {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5, 1004658},
    {"4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6, 217342},
    {"8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6, 92683},
    {"K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6, 2217},
    {"8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7, 567584},
    {"8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4, 23527},
    {"4k3/8/8/8/8/5n2/3B4/R3K2r w - - 0 1", 4, 27508},
};

// Positions from random games, counted by another engine.
const PerftCase RandomCases[] = {
    {"8/8/K2p4/2p5/4Pp2/2R5/6P1/4k3 w - c6 0 1", 6, 2928610},
    {"2kr3r/Pp1p2pp/1b4b1/nPpP1p2/BB2P3/4NN2/qp1PQ1PP/R2R3K w - f6 0 1", 4, 2346894},
    {"r1k3n1/Pppp1N1p/1b4p1/NPB5/B1PPP2P/1q6/2R1b1P1/1n1Q1RK1 b - d3 0 1", 4, 2306704},
    {"rnbqkbnr/1p2ppp1/p6p/2Pp4/7P/7N/P1PPPPP1/RNBQKB1R w KQkq d6 0 1", 4, 456929},
    {"r1b1kb1r/1p3p2/4pnpp/p1ppn2Q/1qP1PP2/N6N/RP1PK1PP/2B2B1R w kq a6 0 1", 4, 1334756},
    {"6k1/KP6/8/8/8/2p2Pr1/8/8 w - - 4 1", 6, 2553113},
    {"3R4/8/K7/3p4/1Rp5/8/5pk1/8 b - - 10 1", 5, 1334916},
    {"1r2kBnr/Pppp1ppp/1b4bN/1P6/2P1P3/qn1B1N2/P2P2PP/Rn1Q1R1K w k - 6 1", 4, 3262352},
    {"2r1k2r/Ppp2ppp/7N/nPb2b2/BqPNp3/P7/1p1P2PP/4RR1K b k - 5 1", 4, 2338857},
    {"3N1k1r/p7/1Np2bp1/3pp3/1qn1P1Q1/2BBn3/p1P2PPP/2R1K2R w - - 0 1", 4, 3469088},
    {"rnb1kbn1/ppp2p1r/q2p4/4p3/2P2p1p/N2P2PP/PP2P1KR/R1B1QBN1 b q - 1 1", 4, 985140},
    {"rnq1kbnr/p2b3p/1pp2p2/3pp3/NP1P1Pp1/P6N/2PQP1PP/1RB2BKR b kq - 1 1", 4, 611051},
    {"rnb2b1r/pppkqppp/3p3n/8/2P1pP2/3P2PN/PP2P2P/RNBQKBR1 w Q - 2 1", 4, 610818},
    {"rn2kbnr/6p1/4b1q1/1pppP1B1/pP5P/P1P1N1Q1/R3PPP1/1N2KB1R b Kkq - 3 1", 4, 1358142},
    {"rnb1k1n1/ppppqp2/3b2pr/4p2p/2P4P/1Q2PP2/PPBP2P1/RNB1K1NR b KQq - 0 1", 4, 703020},
    {"8/2p5/K7/1P3P2/4p3/8/3R3k/5r2 b - - 1 1", 6, 6109179},
    {"5B2/8/8/4n3/4k3/6P1/8/2K5 b - - 0 1", 6, 4506226},
    {"rn2k2r/Qpp1bpB1/3qpn2/1b4p1/3pP1P1/8/P1PP1P1P/RN1K1B1R b kq - 1 1", 4, 2507937},
    {"2kn1r2/6pp/3R2b1/1P6/2Ppr1PP/B2P4/P5Kb/Q7 w - - 2 1", 4, 1169520},
};

INSTANTIATE_TEST_SUITE_P(Classic, PerftTable, testing::ValuesIn(ClassicCases));
INSTANTIATE_TEST_SUITE_P(Special, PerftTable, testing::ValuesIn(SpecialCases));
INSTANTIATE_TEST_SUITE_P(Random, PerftTable, testing::ValuesIn(RandomCases));

std::string runCommand(Searcher& main, const std::string& line) {
  testing::internal::CaptureStdout();
  perftCommand(main, splitTokens(line));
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
  EXPECT_EQ(runCommand(*main, "perft 1x"), runCommand(*main, "perft 1"));
}

}  // namespace
