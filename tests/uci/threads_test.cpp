// ThreadSanitizer checks these tests: engine processes search with helper threads.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "board/platform.h"
#include "search/searcher.h"
#include "support/engine_process.h"
#include "support/lines.h"

// Protocol sessions with helper threads: every search, whatever the thread
// count, answers once with a legal move; stop, isready and ponderhit reach a
// search whose helpers are running; changing the thread count releases the
// old helpers. These suites also run under ThreadSanitizer, so depths and
// times stay modest (the depth-10 searches were checked by hand at depth 14).

namespace {

// The move of a "bestmove" line.
std::string bestmoveOf(const std::string& line) {
  if (!startsWith(line, "bestmove ")) return "";
  std::string rest = line.substr(9);
  return rest.substr(0, rest.find(' '));
}

// The result lines of finished iterations: not the root moves, progress
// lines or aspiration bounds that a search longer than a second shows too.
std::vector<std::string> infoLines(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& l : lines)
    if (startsWith(l, "info depth ") && l.find(" pv ") != std::string::npos && l.find("bound ") == std::string::npos)
      kept.push_back(l);
  return kept;
}

// User and system CPU time of every thread of the process, in clock ticks,
// by thread id.
std::map<int, int64_t> threadCpuTicks(pid_t pid) {
  std::map<int, int64_t> ticks;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream in(task.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    // The thread name in parentheses may hold blanks; utime and stime are
    // the 12th and 13th fields after it.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;
    int64_t user = 0, system = 0;
    fields >> user >> system;
    ticks[std::stoi(task.path().filename().string())] = user + system;
  }
  return ticks;
}

const char* const Positions[] = {
    "position startpos",
    "position startpos moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6",
    // Castling both ways, pins and an en-passant chance a move later.
    "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

class ThreadsProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.readLine();  // banner
    ASSERT_GT(engine.processId(), 0);
  }

  void TearDown() override {
    // A sanitizer report ends the engine at once with a status of its own.
    engine.send("quit\n");
    EXPECT_EQ(engine.wait(), 0);
  }

  // Everything up to readyok, which must follow all earlier answers.
  std::vector<std::string> syncLines() {
    engine.send("isready\n");
    return engine.readUntil("readyok");
  }

  void setThreads(int n) {
    engine.send("setoption name Threads value " + std::to_string(n) + "\n");
    ASSERT_EQ(syncLines(), std::vector<std::string>{"readyok"}) << "Threads " << n;
  }

  // The engine's own legal moves in the position, from its perft 1 list.
  std::set<std::string> legalMoves(const std::string& position) {
    engine.send(position + "\nperft 1\n");
    std::set<std::string> moves;
    for (const std::string& line : engine.readUntil("Nodes searched")) {
      size_t colon = line.find(": ");
      if (colon != std::string::npos && !startsWith(line, "Nodes")) moves.insert(line.substr(0, colon));
    }
    return moves;
  }

  // One search: its lines up to and including the bestmove line.
  std::vector<std::string> search(const std::string& position, const std::string& go) {
    engine.send(position + "\n" + go + "\n");
    return engine.readUntil("bestmove");
  }

  // Waits until the engine runs the given number of threads: a joined
  // thread may stay listed for a moment after the join returns.
  int64_t settledThreadCount(int64_t expected) {
    int64_t count = -1;
    for (int i = 0; i < 400; ++i) {
      count = engine.statusField("Threads");
      if (count == expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return count;
  }

  EngineProcess engine;
};

// The answer is one of the position's legal moves; info lines come before
// it with node totals that grow from iteration to iteration.
void expectSoundSearch(const std::vector<std::string>& lines, const std::set<std::string>& legal, int depth) {
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(countStarting(lines, "bestmove"), 1);
  std::string move = bestmoveOf(lines.back());
  EXPECT_TRUE(legal.count(move)) << "bestmove " << move << " is not legal";

  std::vector<std::string> infos = infoLines(lines);
  ASSERT_FALSE(infos.empty());
  int64_t lastNodes = 0;
  for (size_t i = 0; i < infos.size(); ++i) {
    SCOPED_TRACE(infos[i]);
    if (depth > 0) {
      EXPECT_EQ(field(infos[i], "depth"), int64_t(i + 1));
    }
    int64_t nodes = field(infos[i], "nodes");
    EXPECT_GT(nodes, lastNodes);
    lastNodes = nodes;
  }
  if (depth > 0) {
    EXPECT_EQ(field(infos.back(), "depth"), depth);
  }
}

TEST_F(ThreadsProtocol, EveryThreadCountAnswersALegalMove) {
  for (int threads : {1, 2, 4, 8}) {
    setThreads(threads);
    for (const char* position : Positions) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + position);
      std::set<std::string> legal = legalMoves(position);
      ASSERT_FALSE(legal.empty());
      expectSoundSearch(search(position, "go depth 10"), legal, 10);
      expectSoundSearch(search(position, "go movetime 150"), legal, 0);
    }
  }
  EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
}

TEST_F(ThreadsProtocol, StopIsreadyAndPonderhitReachASearchWithHelpers) {
  const std::string position = "position startpos moves e2e4";
  for (int threads : {2, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    setThreads(threads);
    std::set<std::string> legal = legalMoves(position);

    // Stop during the search: one answer, and nothing left behind it.
    engine.send(position + "\ngo infinite\n");
    engine.readUntil("info depth 5 ");
    engine.send("stop\n");
    std::vector<std::string> lines = engine.readUntil("bestmove");
    EXPECT_TRUE(legal.count(bestmoveOf(lines.back()))) << lines.back();
    EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});

    // Stops and isready that arrive while the helpers are being started.
    for (int round = 0; round < 30; ++round) {
      engine.send("go infinite\nstop\n");
      lines = engine.readUntil("bestmove");
      ASSERT_TRUE(legal.count(bestmoveOf(lines.back()))) << "round " << round << ": " << lines.back();
    }
    EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
    // isready is answered at once and the search goes on until stop.
    for (int round = 0; round < 30; ++round) {
      engine.send("go infinite\nisready\n");
      lines = engine.readUntil("readyok");
      ASSERT_EQ(countStarting(lines, "bestmove "), 0) << "round " << round;
      engine.send("stop\n");
      lines = engine.readUntil("bestmove");
      ASSERT_TRUE(legal.count(bestmoveOf(lines.back()))) << "round " << round << ": " << lines.back();
    }

    // A ponder search does not answer on its own; ponderhit hands it the
    // clock of its go command and it answers once that runs out.
    engine.send("go ponder wtime 2000 btime 2000\n");
    engine.readUntil("info depth 4 ");
    engine.send("uci\n");
    lines = engine.readUntil("uciok");
    EXPECT_EQ(countStarting(lines, "bestmove"), 0);
    engine.send("ponderhit\n");
    lines = engine.readUntil("bestmove");
    EXPECT_TRUE(legal.count(bestmoveOf(lines.back()))) << lines.back();
    EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});

    // Stop while pondering answers at once.
    engine.send("go ponder wtime 2000 btime 2000\n");
    engine.readUntil("info depth 5 ");
    engine.send("stop\n");
    lines = engine.readUntil("bestmove");
    EXPECT_TRUE(legal.count(bestmoveOf(lines.back()))) << lines.back();
    EXPECT_EQ(syncLines(), std::vector<std::string>{"readyok"});
  }
}

// A thread count whose search records the machine cannot hold keeps the
// count there was, with one line that says so, as Hash does: where the
// system grants the memory anyway, touching it ends the engine. It runs
// where 1024 threads' records are well beyond half of the free memory.
TEST_F(ThreadsProtocol, ThreadCountBeyondTheFreeMemoryKeepsTheOldCount) {
  const uint64_t free = freeMemoryBytes();
  const uint64_t records = 1023 * sizeof(Searcher);
  if (free == UNKNOWN_MEMORY || free > records * 3 / 2)
    GTEST_SKIP() << free / (1 << 20) << " MB free: 1024 threads could be had";
  setThreads(3);
  const int64_t threads = settledThreadCount(engine.statusField("Threads"));
  engine.send("setoption name Threads value 1024\nisready\n");
  EXPECT_EQ(
      engine.readUntil("readyok"),
      (std::vector<std::string>{"info string Threads 1024 cannot be had; the search keeps its 3 threads", "readyok"}));
  EXPECT_EQ(settledThreadCount(threads), threads);
  const std::string position = "position startpos moves e2e4";
  expectSoundSearch(search(position, "go depth 8"), legalMoves(position), 8);
}

// 1 -> 8 -> 3 -> 2 -> 5 -> 4 -> 7 -> 6 -> 1 -> ..., every count from 1 to 8
// and never the same twice in a row, with a search after every change.
TEST_F(ThreadsProtocol, ChangingTheThreadCountLeaksNoThreadAndNoMemory) {
  engine.send("position startpos\ngo depth 1\n");
  engine.readUntil("bestmove");
  // The command thread, the search thread and whatever a sanitizer runs.
  const int64_t base = engine.statusField("Threads");
  ASSERT_GT(base, 1);

  constexpr int CHANGES = 100;
  constexpr int CYCLE = 8;
  std::vector<int64_t> rss(CHANGES);
  int threads = 1;
  for (int i = 0; i < CHANGES; ++i) {
    threads = i == 0 ? 8 : 1 + (threads * 5 + 2) % 8;
    setThreads(threads);
    ASSERT_EQ(settledThreadCount(base + threads - 1), base + threads - 1) << "change " << i << " to " << threads;
    std::vector<std::string> lines = search("position startpos moves d2d4", "go depth 3");
    ASSERT_TRUE(startsWith(lines.back(), "bestmove ")) << "change " << i;
    rss[i] = engine.statusField("VmRSS");
  }

  // Same count, 80 changes apart: what a change allocates is given back.
  // The first cycles are left out so allocator caches have filled.
  const int early = 2 * CYCLE;
  const int late = early + (CHANGES - 1 - early) / CYCLE * CYCLE;
  ASSERT_GT(rss[early], 0);
  const int64_t slackKb = 64 * 1024 + rss[early] / 10;
  EXPECT_LE(rss[late], rss[early] + slackKb)
      << "VmRSS " << rss[early] << " kB after change " << early << ", " << rss[late] << " kB after change " << late;

  setThreads(1);
  EXPECT_EQ(settledThreadCount(base), base);
  std::vector<std::string> lines = search("position startpos", "go depth 6");
  EXPECT_TRUE(startsWith(lines.back(), "bestmove ")) << lines.back();
}

// New helpers start from the main Searcher's position, so a go that follows
// a Threads change without a position command has every thread searching.
// A helper without that position would have nothing to search and idle
// through the whole search. The search runs until every one of its threads
// has used a fifth of a second of CPU time, however slowly a busy machine
// runs them; an idle helper never gets there, and the wait ends after 30 s.
TEST_F(ThreadsProtocol, GoAfterAThreadsChangeSearchesTheCurrentPosition) {
  const std::string position = "position fen 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
  const int threads = 4;
  const int64_t workTicks = sysconf(_SC_CLK_TCK) / 5;
  std::set<std::string> legal = legalMoves(position);
  setThreads(1);
  engine.send(position + "\ngo depth 1\n");
  engine.readUntil("bestmove");
  setThreads(threads);

  const std::map<int, int64_t> before = threadCpuTicks(engine.processId());
  engine.send("go infinite\n");
  std::vector<int64_t> used;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    used.clear();
    for (const auto& [tid, ticks] : threadCpuTicks(engine.processId()))
      used.push_back(ticks - (before.count(tid) ? before.at(tid) : 0));
    std::sort(used.rbegin(), used.rend());
  } while ((used.size() < size_t(threads) || used[threads - 1] < workTicks) &&
           std::chrono::steady_clock::now() < deadline);
  engine.send("stop\n");
  std::vector<std::string> lines = engine.readUntil("bestmove");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(countStarting(lines, "bestmove"), 1);
  EXPECT_TRUE(legal.count(bestmoveOf(lines.back()))) << lines.back();

  ASSERT_GE(used.size(), size_t(threads));
  std::ostringstream shares;
  for (int64_t u : used) shares << ' ' << u;
  EXPECT_GE(used[threads - 1], workTicks) << "CPU ticks per thread:" << shares.str();
}

}  // namespace
