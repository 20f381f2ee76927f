// ThreadSanitizer checks these tests: an engine process probes tablebases while it searches.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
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

// The moves of an info line's variation.
std::vector<std::string> pvOf(const std::string& line) {
  std::vector<std::string> moves;
  const size_t at = line.find(" pv ");
  if (at == std::string::npos) return moves;
  std::string rest = line.substr(at + 4);
  for (size_t start = 0; start < rest.size();) {
    const size_t end = std::min(rest.find(' ', start), rest.size());
    moves.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return moves;
}

// The score a line shows for a tablebase result: a win or a loss one ply
// on, 0 for a draw and the fifty-move shades.
int64_t tableScoreOf(int result) { return result == 2 ? 22638 : result == -2 ? -22638 : 0; }

// Whether the tables answered at once: one info line with their score,
// their move and a reply, then that move with the reply to ponder on.
bool tablesAnswered(const std::vector<std::string>& lines) {
  if (lines.size() != 2 || !startsWith(lines[0], "info depth 1 ") || field(lines[0], "tbhits") != 1) return false;
  const std::vector<std::string> pv = pvOf(lines[0]);
  const std::string answer = "bestmove " + (pv.empty() ? "" : pv[0]) + (pv.size() == 2 ? " ponder " + pv[1] : "");
  return (pv.size() == 1 || pv.size() == 2) && lines[1] == answer;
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

  // The legal moves of the position after which this program's probe gives
  // the opponent the negated result.
  static std::vector<std::string> keepingMoves(const std::string& fen) {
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
    // One info line with the tables' score, then their move: the tables
    // answered, not a search. The ponder move is their reply.
    ASSERT_TRUE(tablesAnswered(lines)) << lines.front();
    auto pos = std::make_unique<Position>();
    ASSERT_TRUE(setFen(*pos, c.fen));
    EXPECT_EQ(field(lines[0], "cp"), tableScoreOf(tbProbeWdl(*pos))) << lines[0];
    expectKeepsResult(*pos, bestmoveOf(lines[1]));
    const std::vector<std::string> pv = pvOf(lines[0]);
    if (pv.size() == 2) expectKeepsResult(*pos, pv[1]);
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

// An infinite or ponder search of a tablebase root searches the moves that
// keep the result and shows their lines, with the tables' score, until stop
// or ponderhit. Stop answers with the last line's move; ponderhit makes it
// a timed search, which the tables answer at once, after a line of their
// own. No line is a bound, not even past the first second, when failed
// aspiration searches show; with several lines every line is numbered, and
// those of moves that do not keep the result come after the others.
TEST_F(TablebaseProtocol, InfiniteAndPonderSearchesShowTheirLinesUntilReleased) {
  const std::string pawnAhead = "8/8/8/4k3/8/8/3KP3/8 w - - 0 1";  // KPvK, a win
  const std::vector<std::string> kept = keepingMoves(pawnAhead);
  ASSERT_EQ(kept, std::vector<std::string>{"d2e3"});
  struct Case {
    const char* go;
    const char* multiPv;
    const char* release;
    int64_t releaseAfterMs;  // of search time, read from the info lines
  };
  const Case cases[] = {
      {"go infinite", "1", "stop", 0},
      {"go ponder wtime 10000 btime 10000", "1", "ponderhit", 0},
      {"go infinite", "3", "stop", 1300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.go) + ", MultiPV " + c.multiPv);
    engine->send(std::string("setoption name MultiPV value ") + c.multiPv + "\nposition fen " + pawnAhead + "\n" +
                 c.go + "\n");
    std::vector<std::string> lines = engine->readUntil("info depth 8 ");
    while (!lines.empty() && field(lines.back(), "time") < c.releaseAfterMs) {
      std::optional<std::string> line = engine->readLine();
      if (!line) break;
      lines.push_back(*line);
    }
    // Nothing answers before the release, whatever comes meanwhile.
    engine->send("uci\n");
    for (const std::string& l : engine->readUntil("uciok")) lines.push_back(l);
    engine->send(std::string(c.release) + "\n");
    for (const std::string& l : engine->readUntil("bestmove")) lines.push_back(l);
    EXPECT_EQ(countStarting(lines, "bestmove"), 1);

    const bool several = std::string(c.multiPv) != "1";
    std::vector<std::string> firstLines;  // the lines that show the answer's candidates
    for (const std::string& info : infoLines(lines)) {
      if (info.find(" score ") == std::string::npos) continue;
      EXPECT_EQ(info.find("bound"), std::string::npos) << info;
      EXPECT_EQ(field(info, "multipv") > 0, several) << info;
      const bool keeps = std::find(kept.begin(), kept.end(), pvOf(info).front()) != kept.end();
      EXPECT_EQ(keeps, field(info, "multipv") <= 1) << info;
      EXPECT_TRUE(field(info, "cp") == (keeps ? 22638 : 0) || info.find(" score mate ") != std::string::npos) << info;
      if (field(info, "multipv") <= 1) firstLines.push_back(info);
    }
    ASSERT_GE(firstLines.size(), 8u);
    if (several) EXPECT_GT(field(firstLines.back(), "time"), c.releaseAfterMs);
    const std::vector<std::string> pv = pvOf(firstLines.back());
    EXPECT_EQ(bestmoveOf(lines.back()), pv.front());
    auto pos = std::make_unique<Position>();
    ASSERT_TRUE(setFen(*pos, pawnAhead));
    if (std::string(c.release) == "ponderhit") {
      ASSERT_EQ(pv.size(), 2u) << firstLines.back();
      EXPECT_EQ(pv.front(), moveToUci(tbProbeRoot(*pos)));
      EXPECT_EQ(lines.back(), "bestmove " + pv[0] + " ponder " + pv[1]);
    }
    expectKeepsResult(*pos, bestmoveOf(lines.back()));
  }
  engine->send("setoption name MultiPV value 1\n");
}

// With several MultiPV lines a tablebase root is searched, not answered at
// once: MultiPV N shows N lines, those of the moves that keep the result
// first (of the searchmoves, when some of them do), then the others, every
// line numbered and none a bound. Searchmoves of which none keeps the result
// make a plain search of them.
TEST_F(TablebaseProtocol, SeveralLinesShowTheMovesThatKeepTheResultFirst) {
  const std::string rookAttacked = "8/8/8/8/8/8/1k6/R3K3 w - - 0 1";  // KRvK: the king moves hang the rook
  const std::string onlyDraw = "8/8/8/8/8/8/1k6/R2K4 b - - 0 1";      // KRvK: only Kxa1 draws
  auto legal = [](const std::string& fen) {
    auto pos = std::make_unique<Position>();
    EXPECT_TRUE(setFen(*pos, fen));
    std::vector<std::string> moves;
    MoveList list;
    list.count = 0;
    generateAll(*pos, list);
    for (uint64_t i = 0; i < list.count; ++i)
      if (makeMove(*pos, list.entries[i].move)) {
        unmakeMove(*pos);
        moves.push_back(moveToUci(list.entries[i].move));
      }
    return moves;
  };
  auto without = [](std::vector<std::string> all, const std::vector<std::string>& taken) {
    std::erase_if(all, [&](const std::string& m) { return std::find(taken.begin(), taken.end(), m) != taken.end(); });
    return all;
  };
  struct Case {
    std::string fen;
    const char* multiPv;
    std::string go;
    std::vector<std::string> first;  // the moves of the first lines, one line each
    std::vector<std::string> rest;   // the moves the later lines come from
    size_t lines;
  };
  const std::vector<std::string> keepRook = keepingMoves(rookAttacked);
  const Case cases[] = {
      {rookAttacked, "10", "go depth 7", keepRook, without(legal(rookAttacked), keepRook), 10},
      {onlyDraw, "3", "go depth 7", {"b2a1"}, without(legal(onlyDraw), {"b2a1"}), 3},
      {rookAttacked, "4", "go depth 6 searchmoves a1a8 e1d1 a1a7", {"a1a8", "a1a7"}, {"e1d1"}, 3},
      {rookAttacked, "4", "go depth 6 searchmoves e1d1 e1f1", {"e1d1", "e1f1"}, {}, 2},
  };
  ASSERT_EQ(keepRook.size(), 6u);
  ASSERT_GT(legal(rookAttacked).size(), 10u);
  ASSERT_EQ(keepingMoves(onlyDraw), std::vector<std::string>{"b2a1"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen + ", MultiPV " + c.multiPv + ", " + c.go);
    engine->send(std::string("setoption name MultiPV value ") + c.multiPv + "\n");
    std::vector<std::string> lines = search(c.fen, c.go);
    std::map<int64_t, std::vector<std::string>> firstMoves;  // by depth, in line order
    for (const std::string& info : infoLines(lines)) {
      if (info.find(" pv ") == std::string::npos) continue;
      EXPECT_EQ(info.find("bound"), std::string::npos) << info;
      EXPECT_EQ(field(info, "multipv"), int64_t(firstMoves[field(info, "depth")].size() + 1)) << info;
      firstMoves[field(info, "depth")].push_back(pvOf(info).front());
    }
    ASSERT_EQ(firstMoves.size(), 6u + (c.go == "go depth 7"));
    EXPECT_EQ(bestmoveOf(lines.back()), firstMoves.rbegin()->second.front());
    for (auto& [depth, moves] : firstMoves) {
      SCOPED_TRACE("depth " + std::to_string(depth));
      ASSERT_EQ(moves.size(), c.lines);
      std::vector<std::string> first(moves.begin(), moves.begin() + std::ptrdiff_t(c.first.size()));
      std::vector<std::string> expected = c.first;
      std::sort(first.begin(), first.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(first, expected);
      for (size_t i = c.first.size(); i < moves.size(); ++i) {
        EXPECT_NE(std::find(c.rest.begin(), c.rest.end(), moves[i]), c.rest.end()) << moves[i];
        EXPECT_EQ(std::count(moves.begin(), moves.end(), moves[i]), 1) << moves[i];
      }
    }
  }
  engine->send("setoption name MultiPV value 1\n");
  EXPECT_TRUE(tablesAnswered(search(QueenVsKing, "go depth 8")));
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
    EXPECT_EQ(tablesAnswered(search(QueenVsKing, "go depth 6")), c.queenAnswers);
    EXPECT_EQ(tablesAnswered(search(RookVsPawn, "go depth 6")), c.rookAnswers);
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
  EXPECT_TRUE(tablesAnswered(search(QueenVsKing, "go depth 8")));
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
  EXPECT_TRUE(tablesAnswered(search(QueenVsKing, "go depth 8")));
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
  EXPECT_TRUE(tablesAnswered(search(QueenVsKing, "go depth 10")));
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
