// ThreadSanitizer checks these tests: an engine process probes tablebases while it searches.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "board/movegen.h"
#include "board/movetext.h"
#include "board/position.h"
#include "support/engine_process.h"
#include "support/lines.h"
#include "support/shared_files.h"
#include "support/syzygy.h"
#include "tablebase/tablebase.h"

// Protocol sessions with SyzygyPath: tablebase positions answer at once with
// a move that keeps their result, which this test program checks with its own
// probes of the same tables; larger endings count their in-search probes in
// the info lines; unloading and a path without tables leave a working
// engine. These suites also run under ThreadSanitizer.

namespace {

std::vector<std::string> infoLines(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& l : lines)
    if (startsWith(l, "info depth ")) kept.push_back(l);
  return kept;
}

std::string bestmoveOf(const std::string& line) {
  if (!startsWith(line, "bestmove ")) return "";
  std::string rest = line.substr(9);
  return rest.substr(0, rest.find(' '));
}

// A rook ending with a pawn: five pieces, one more than the tables cover, so
// the search meets tablebase positions after the first capture.
const std::string RookPawnVsRook = "8/4k3/8/3KP3/8/8/r7/7R w - - 0 1";
const std::string QueenVsKing = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";

class TablebaseProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!requireSyzygy()) return;
    // This program's own probes judge the engine's answers.
    if (tbLargest() == 0) tbInit(syzygyDir());
    ASSERT_GE(tbLargest(), 4);
    engine = std::make_unique<EngineProcess>();
    engine->readLine();  // banner
    setPath(syzygyDir());
  }

  void TearDown() override {
    if (!engine) return;
    // A sanitizer report ends the engine at once with a status of its own.
    engine->send("quit\n");
    EXPECT_EQ(engine->wait(), 0);
  }

  std::vector<std::string> syncLines() {
    engine->send("isready\n");
    return engine->readUntil("readyok");
  }

  void setPath(const std::string& path) {
    engine->send("setoption name SyzygyPath value " + path + "\n");
    ASSERT_EQ(syncLines(), std::vector<std::string>{"readyok"}) << path;
  }

  std::vector<std::string> search(const std::string& fen, const std::string& go) {
    engine->send("position fen " + fen + "\n" + go + "\n");
    return engine->readUntil("bestmove");
  }

  // The move must be legal in pos; it is made there.
  static void play(Position& pos, const std::string& text) {
    Move m = parseMove(text, pos);
    ASSERT_NE(m, MOVE_NONE) << text << " is not legal";
    ASSERT_TRUE(makeMove(pos, m)) << text;
  }

  // The answer keeps the tablebase result: the mover's result before it is
  // the negation of the opponent's after it, fifty-move shades included.
  static void expectKeepsResult(Position& pos, const std::string& text) {
    int before = tbProbeWdl(pos);
    ASSERT_NE(before, TB_FAILED);
    play(pos, text);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(-tbProbeWdl(pos), before) << "after " << text;
  }

  std::unique_ptr<EngineProcess> engine;
};

struct ImmediateCase {
  const char* fen;
  const char* go;
};

// Wins, draws and losses of both sides in the four endings, under clock,
// movetime and depth limits alike.
constexpr ImmediateCase ImmediateCases[] = {
    {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "go wtime 10000 btime 10000"},     // KQvK, the queen wins
    {"4k3/8/8/8/8/8/8/3QK3 b - - 0 1", "go movetime 5000"},               // KQvK, the bare king loses
    {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", "go depth 20"},                    // KRvK
    {"8/8/8/8/8/8/1k6/R2K4 b - - 0 1", "go wtime 10000 btime 10000"},     // KRvK, only Kxa1 draws
    {"8/4P3/8/4K3/8/8/8/k7 w - - 0 1", "go movetime 5000"},               // KPvK, the pawn promotes
    {"8/8/8/8/8/4k3/4P3/4K3 w - - 0 1", "go depth 20"},                   // KPvK, blocked pawn: a draw
    {"k7/8/8/8/8/8/P7/K7 b - - 0 1", "go wtime 10000 btime 10000"},       // KPvK, the rook pawn draws
    {"4k3/8/8/8/8/8/p7/R3K3 w - - 0 1", "go movetime 5000"},              // KRvKP, the rook stops the pawn
    {"4k3/8/8/8/8/8/p7/R3K3 b - - 0 1", "go depth 20"},                   // KRvKP, the pawn falls
    {"8/8/8/8/8/2k5/1p6/1K1R4 b - - 0 1", "go wtime 10000 btime 10000"},  // KRvKP, black to move
};

TEST_F(TablebaseProtocol, TablebasePositionsAnswerAtOnceWithAMoveThatKeepsTheResult) {
  for (const ImmediateCase& c : ImmediateCases) {
    SCOPED_TRACE(std::string(c.fen) + ", " + c.go);
    std::vector<std::string> lines = search(c.fen, c.go);
    // No info line and no ponder move: the tables answered, not a search.
    ASSERT_EQ(lines.size(), 1u) << lines.front();
    ASSERT_EQ(lines[0].find(" ponder "), std::string::npos) << lines[0];
    auto pos = std::make_unique<Position>();
    ASSERT_TRUE(setFen(*pos, c.fen));
    expectKeepsResult(*pos, bestmoveOf(lines[0]));
  }
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

// Just after a double pawn step the tables' move may be the en-passant
// capture: the answer keeps the result that the capture gives.
TEST_F(TablebaseProtocol, TablebaseAnswerSeesEnPassant) {
  struct Case {
    const char* fen;
    const char* moves;  // played after the FEN, "" for none
  };
  const Case cases[] = {
      {"8/2p5/8/3P2k1/8/4K3/8/8 b - - 0 1", "c7c5"},  // only d5c6 wins
      {"8/8/3k3K/2pP4/8/8/8/8 w - c6 0 1", ""},       // only d5c6 draws
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fen) + " moves " + c.moves);
    const std::string moves = *c.moves ? std::string(" moves ") + c.moves : "";
    std::vector<std::string> lines = search(c.fen + moves, "go wtime 10000 btime 10000");
    auto pos = std::make_unique<Position>();
    ASSERT_TRUE(setFen(*pos, c.fen));
    if (*c.moves) play(*pos, c.moves);
    EXPECT_EQ(bestmoveOf(lines.back()), "d5c6");
    expectKeepsResult(*pos, bestmoveOf(lines.back()));
  }
}

// The engine plays both sides from the start of a won ending: every move
// keeps the result and the game ends in mate, promotion and all.
TEST_F(TablebaseProtocol, TablebaseMovesWinTheGame) {
  struct Game {
    const char* fen;
    const char* result;
  };
  const Game games[] = {
      {"8/8/8/3k4/8/8/8/6QK w - - 0 1", "1-0 {White mates}"},
      {"8/8/8/4k3/8/8/8/R3K3 w - - 0 1", "1-0 {White mates}"},
      {"8/8/8/8/6k1/8/3p4/5K2 b - - 0 1", "0-1 {Black mates}"},
  };
  for (const Game& g : games) {
    SCOPED_TRACE(g.fen);
    auto pos = std::make_unique<Position>();
    ASSERT_TRUE(setFen(*pos, g.fen));
    std::string moves;
    std::vector<std::string> lines;
    for (int ply = 0; ply < 150; ++ply) {
      engine->send("position fen " + std::string(g.fen) + (moves.empty() ? "" : " moves" + moves) +
                   "\ngo wtime 10000 btime 10000\n");
      lines = engine->readUntil("bestmove");
      // A single legal move comes with the info line of its shallow search.
      std::erase_if(lines, [](const std::string& l) { return startsWith(l, "info "); });
      if (lines.size() != 1) break;
      std::string move = bestmoveOf(lines[0]);
      expectKeepsResult(*pos, move);
      if (HasFailure()) return;
      moves += " " + move;
    }
    ASSERT_EQ(lines.size(), 3u) << "no mate after" << moves;
    EXPECT_EQ(lines[0], g.result) << moves;
  }
}

TEST_F(TablebaseProtocol, InfiniteSearchWaitsForStopBeforeTheTablebaseMove) {
  engine->send("position fen " + QueenVsKing + "\ngo infinite\nuci\n");
  std::vector<std::string> lines = engine->readUntil("uciok");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return startsWith(l, "bestmove"); }),
            0);
  engine->send("stop\n");
  lines = engine->readUntil("bestmove");
  ASSERT_EQ(lines.size(), 1u) << lines.front();
  auto pos = std::make_unique<Position>();
  ASSERT_TRUE(setFen(*pos, QueenVsKing));
  expectKeepsResult(*pos, bestmoveOf(lines[0]));
}

// With several MultiPV lines a tablebase root is searched, not answered at
// once: every line is a move that keeps the result (or one of the
// searchmoves when none of them does), and there are as many lines as such
// moves when MultiPV asks for more.
TEST_F(TablebaseProtocol, SeveralLinesRankTheMovesThatKeepTheResult) {
  // The legal moves of the position after which this program's probe gives
  // the opponent the negated result.
  auto keeping = [](const std::string& fen) {
    auto pos = std::make_unique<Position>();
    EXPECT_TRUE(setFen(*pos, fen));
    const int before = tbProbeWdl(*pos);
    MoveList list;
    list.count = 0;
    generateAll(*pos, list);
    std::vector<std::string> moves;
    for (uint64_t i = 0; i < list.count; ++i) {
      if (!makeMove(*pos, list.entries[i].move)) continue;
      if (-tbProbeWdl(*pos) == before) moves.push_back(moveToUci(list.entries[i].move));
      unmakeMove(*pos);
    }
    return moves;
  };
  const std::string rookAttacked = "8/8/8/8/8/8/1k6/R3K3 w - - 0 1";  // KRvK: the king moves hang the rook
  const std::string onlyDraw = "8/8/8/8/8/8/1k6/R2K4 b - - 0 1";      // KRvK: only Kxa1 draws
  struct Case {
    std::string fen;
    const char* multiPv;
    std::string go;
    std::vector<std::string> expected;  // the moves the lines may start with, one line each
  };
  const Case cases[] = {
      {rookAttacked, "10", "go depth 7", keeping(rookAttacked)},
      {onlyDraw, "3", "go depth 7", keeping(onlyDraw)},
      {rookAttacked, "4", "go depth 6 searchmoves a1a8 e1d1 a1a7", {"a1a8", "a1a7"}},
      {rookAttacked, "4", "go depth 6 searchmoves e1d1 e1f1", {"e1d1", "e1f1"}},
  };
  ASSERT_EQ(keeping(rookAttacked).size(), 6u);
  ASSERT_EQ(keeping(onlyDraw), std::vector<std::string>{"b2a1"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen + ", MultiPV " + c.multiPv + ", " + c.go);
    engine->send(std::string("setoption name MultiPV value ") + c.multiPv + "\n");
    std::vector<std::string> lines = search(c.fen, c.go);
    std::map<int64_t, std::vector<std::string>> firstMoves;  // by depth, in line order
    for (const std::string& info : infoLines(lines)) {
      if (info.find(" pv ") == std::string::npos || info.find("bound ") != std::string::npos) continue;
      EXPECT_EQ(field(info, "multipv"), int64_t(firstMoves[field(info, "depth")].size() + 1)) << info;
      std::string pv = info.substr(info.find(" pv ") + 4);
      firstMoves[field(info, "depth")].push_back(pv.substr(0, pv.find(' ')));
    }
    ASSERT_FALSE(firstMoves.empty());
    EXPECT_EQ(bestmoveOf(lines.back()), firstMoves.rbegin()->second.front());
    for (auto& [depth, moves] : firstMoves) {
      std::sort(moves.begin(), moves.end());
      std::vector<std::string> expected = c.expected;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(moves, expected) << "depth " << depth;
    }
  }
  engine->send("setoption name MultiPV value 1\n");
  EXPECT_EQ(search(QueenVsKing, "go depth 8").size(), 1u);
}

// Probes inside the search show as tbhits, fewer of them when the
// probe depth keeps the largest endings out of the shallow nodes.
TEST_F(TablebaseProtocol, SearchProbesShowAsTbhits) {
  auto tbhits = [&](const std::string& probeDepth) {
    engine->send("ucinewgame\nsetoption name SyzygyProbeDepth value " + probeDepth + "\n");
    std::vector<std::string> infos = infoLines(search(RookPawnVsRook, "go depth 12"));
    return infos.empty() ? int64_t(-1) : field(infos.back(), "tbhits");
  };
  int64_t everywhere = tbhits("1");
  EXPECT_GT(everywhere, 0);
  EXPECT_LT(tbhits("128"), everywhere);
}

// SyzygyProbeLimit keeps the tables to endings of at most that many pieces:
// a root the limit leaves out is searched, and at 0 nothing is probed.
TEST_F(TablebaseProtocol, ProbeLimitKeepsLargerEndingsOutOfTheTables) {
  const std::string RookVsPawn = "4k3/8/8/8/8/8/p7/R3K3 w - - 0 1";  // four pieces
  struct Case {
    const char* limit;
    bool queenAnswers;  // KQvK, three pieces, from the tables at once
    bool rookAnswers;   // KRvKP, four pieces
    bool probesInside;  // the five-piece rook ending counts tbhits
  };
  const Case cases[] = {
      {"7", true, true, true},    {"4", true, true, true},    {"3", true, false, true},
      {"2", false, false, false}, {"0", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("SyzygyProbeLimit ") + c.limit);
    engine->send("ucinewgame\nsetoption name SyzygyProbeLimit value " + std::string(c.limit) + "\n");
    EXPECT_EQ(search(QueenVsKing, "go depth 6").size() == 1, c.queenAnswers);
    EXPECT_EQ(search(RookVsPawn, "go depth 6").size() == 1, c.rookAnswers);
    std::vector<std::string> infos = infoLines(search(RookPawnVsRook, "go depth 12"));
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(field(infos.back(), "tbhits") > 0, c.probesInside) << infos.back();
  }
}

TEST_F(TablebaseProtocol, EmptyPathUnloadsTheTables) {
  setPath("<empty>");
  for (const std::string& fen : {QueenVsKing, RookPawnVsRook}) {
    SCOPED_TRACE(fen);
    std::vector<std::string> infos = infoLines(search(fen, "go depth 8"));
    ASSERT_FALSE(infos.empty());
    for (const std::string& info : infos) EXPECT_EQ(field(info, "tbhits"), 0) << info;
  }

  setPath(syzygyDir());
  EXPECT_EQ(search(QueenVsKing, "go depth 8").size(), 1u);
}

TEST_F(TablebaseProtocol, PathWithoutTablesSaysSoAndTheEngineGoesOn) {
  const std::string empty = ::testing::TempDir() + "tavrik-no-syzygy-" + std::to_string(getpid());
  std::filesystem::create_directories(empty);
  for (const std::string& path : {empty, std::string("/nonexistent/tavrik-syzygy")}) {
    SCOPED_TRACE(path);
    engine->send("setoption name SyzygyPath value " + path + "\n");
    std::vector<std::string> lines = syncLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(startsWith(lines[0], "info string ")) << lines[0];

    // The endgame is searched, not answered from tables.
    std::vector<std::string> infos = infoLines(search(QueenVsKing, "go depth 6"));
    ASSERT_EQ(infos.size(), 6u);
    EXPECT_EQ(field(infos.back(), "tbhits"), 0);
    EXPECT_FALSE(infoLines(search("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "go depth 5")).empty());
  }
  std::filesystem::remove(empty);

  // The real tables load again after the failed attempts.
  setPath(syzygyDir());
  EXPECT_EQ(search(QueenVsKing, "go depth 8").size(), 1u);
}

// Eight threads probing at once through the one lock of the tablebase layer.
TEST_F(TablebaseProtocol, EightThreadsProbeTogether) {
  engine->send("setoption name Threads value 8\n");
  ASSERT_EQ(syncLines(), std::vector<std::string>{"readyok"});
  struct Ending {
    std::string fen;
    std::string go;
  };
  const Ending endings[] = {
      {RookPawnVsRook, "go depth 12"},
      {"8/8/1r6/4k3/8/2KP4/8/3R4 b - - 0 1", "go movetime 500"},
      {"8/8/8/8/4k3/8/1p6/1K1R3q w - - 0 1", "go depth 10"},  // KRvKQP, white to move
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.fen);
    std::vector<std::string> lines = search(e.fen, e.go);
    std::vector<std::string> infos = infoLines(lines);
    ASSERT_FALSE(infos.empty());
    EXPECT_GT(field(infos.back(), "tbhits"), 0) << infos.back();
    auto pos = std::make_unique<Position>();
    ASSERT_TRUE(setFen(*pos, e.fen));
    play(*pos, bestmoveOf(lines.back()));
  }

  // A stop during a probing search with helpers.
  engine->send("position fen " + RookPawnVsRook + "\ngo infinite\n");
  engine->readUntil("info depth 8 ");
  engine->send("stop\n");
  std::vector<std::string> lines = engine->readUntil("bestmove");
  auto pos = std::make_unique<Position>();
  ASSERT_TRUE(setFen(*pos, RookPawnVsRook));
  play(*pos, bestmoveOf(lines.back()));

  // A four-piece position still answers from the root, without helpers.
  EXPECT_EQ(search(QueenVsKing, "go depth 10").size(), 1u);
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

// With a damaged file beside sound ones, the engine gives the prober a
// directory of links to the sound ones in the temporary directory; it is
// gone once the engine has ended.
TEST_F(TablebaseProtocol, LinksToTheSoundTablesGoWhenTheEngineEnds) {
  namespace fs = std::filesystem;
  const fs::path base = ::testing::TempDir();
  const fs::path temp = base / ("tavrik-links-temp-" + std::to_string(getpid()));
  const fs::path tables = base / ("tavrik-links-tables-" + std::to_string(getpid()));
  fs::remove_all(temp);
  fs::remove_all(tables);
  fs::create_directories(temp);
  fs::create_directories(tables);
  fs::copy_file(syzygyDir() + "/KRvK.rtbw", tables / "KRvK.rtbw");
  std::ofstream(tables / "KQvK.rtbw", std::ios::binary) << std::string(272, '\0');

  const char* before = std::getenv("TMPDIR");
  const std::string saved = before ? before : "";
  setenv("TMPDIR", temp.c_str(), 1);
  EngineProcess linked;
  if (before)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  linked.readLine();  // banner
  linked.send("setoption name SyzygyPath value " + tables.string() + "\nisready\n");
  const std::vector<std::string> lines = linked.readUntil("readyok");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(startsWith(lines[0], "info string Syzygy table ")) << lines[0];
  EXPECT_EQ(std::distance(fs::directory_iterator(temp), fs::directory_iterator()), 1);
  linked.send("quit\n");
  EXPECT_EQ(linked.wait(), 0);
  EXPECT_TRUE(fs::is_empty(temp));
  fs::remove_all(temp);
  fs::remove_all(tables);
}

}  // namespace
