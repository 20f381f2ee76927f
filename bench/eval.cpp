// Speed of the static evaluation: nanoseconds per evaluate over a large
// sample of training positions, with the pawn cache warm (every structure
// already cached) and cold (every probe rebuilds its entry), and over the
// children of a few hundred positions, whose neighbouring boards and shared
// pawn structures resemble the nodes of a search.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "support/shared_files.h"
#include "uci/startup.h"

namespace {

constexpr int SAMPLE_LINES = 100000;

// The board part of a Position (everything before the undo history): what
// evaluate reads. Copying it into one Position keeps the sample small.
constexpr size_t BOARD_BYTES = offsetof(Position, undo);

struct BoardBytes {
  unsigned char bytes[BOARD_BYTES];
};

struct Sample {
  std::vector<BoardBytes> boards;
  std::string error;
};

Sample loadSample() {
  initEngineTables();
  Sample sample;
  auto pos = std::make_unique<Position>();
  for (const TuningPosition& p : loadTrainingSample(SAMPLE_LINES)) {
    if (!setFen(*pos, p.fen)) continue;
    BoardBytes board;
    std::memcpy(board.bytes, pos.get(), BOARD_BYTES);
    sample.boards.push_back(board);
  }
  if (sample.boards.empty()) sample.error = "no training positions in " + trainingFile();
  return sample;
}

const Sample& sample() {
  static const Sample s = loadSample();
  return s;
}

// Every legal child of the first positions of the sample, siblings together.
std::vector<BoardBytes> childBoards(const Sample& s, size_t parents) {
  std::vector<BoardBytes> children;
  auto pos = std::make_unique<Position>();
  for (size_t i = 0; i < parents && i < s.boards.size(); ++i) {
    std::memcpy(pos.get(), s.boards[i].bytes, BOARD_BYTES);
    pos->undoCount = 0;
    MoveList list;
    generateAll(*pos, list);
    for (uint64_t k = 0; k < list.count; ++k) {
      if (!makeMove(*pos, list.entries[k].move)) continue;
      BoardBytes board;
      std::memcpy(board.bytes, pos.get(), BOARD_BYTES);
      children.push_back(board);
      unmakeMove(*pos);
    }
  }
  return children;
}

struct EvalBench {
  std::unique_ptr<Position> pos = std::make_unique<Position>();
  std::unique_ptr<PawnTable> pawnTable = std::make_unique<PawnTable>();
  EvalScratch scratch{};
};

enum class Cache { WARM, COLD, NONE };

void runEvaluate(benchmark::State& state, Cache cache) {
  const Sample& s = sample();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  EvalBench b;
  const size_t n =
      state.range(0) && size_t(state.range(0)) < s.boards.size() ? size_t(state.range(0)) : s.boards.size();
  if (cache == Cache::WARM)
    for (size_t i = 0; i < n; ++i) {
      std::memcpy(b.pos.get(), s.boards[i].bytes, BOARD_BYTES);
      evaluate(b.scratch, *b.pos, *b.pawnTable);
    }

  size_t i = 0;
  for (auto _ : state) {
    std::memcpy(b.pos.get(), s.boards[i].bytes, BOARD_BYTES);
    if (cache == Cache::COLD) b.pawnTable->entries[b.pos->pawnKey & (PAWN_TABLE_SIZE - 1)].key = ~b.pos->pawnKey;
    if (cache != Cache::NONE) benchmark::DoNotOptimize(evaluate(b.scratch, *b.pos, *b.pawnTable));
    benchmark::ClobberMemory();
    if (++i == n) i = 0;
  }
  state.counters["positions"] = double(n);
}

// The children of 250 sample positions, about 9,000 boards, in sibling order
// with a warm cache.
void BM_EvaluateChildren(benchmark::State& state) {
  const Sample& s = sample();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  static const std::vector<BoardBytes> children = childBoards(s, 250);
  EvalBench b;
  for (const BoardBytes& board : children) {
    std::memcpy(b.pos.get(), board.bytes, BOARD_BYTES);
    evaluate(b.scratch, *b.pos, *b.pawnTable);
  }
  size_t i = 0;
  for (auto _ : state) {
    std::memcpy(b.pos.get(), children[i].bytes, BOARD_BYTES);
    benchmark::DoNotOptimize(evaluate(b.scratch, *b.pos, *b.pawnTable));
    benchmark::ClobberMemory();
    if (++i == children.size()) i = 0;
  }
  state.counters["positions"] = double(children.size());
}

// Every structure of the sample is cached before timing starts.
void BM_EvaluateWarm(benchmark::State& state) { runEvaluate(state, Cache::WARM); }
// The position's pawn slot is invalidated before each call: a build per call.
void BM_EvaluateCold(benchmark::State& state) { runEvaluate(state, Cache::COLD); }
// The copy of the board into the Position alone, to subtract from the above.
void BM_CopyBoardOnly(benchmark::State& state) { runEvaluate(state, Cache::NONE); }

// The checksum is the sum of the evaluations over one pass of the sample; it
// must be the same in every build.
void BM_EvaluateChecksum(benchmark::State& state) {
  const Sample& s = sample();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  EvalBench b;
  int64_t checksum = 0;
  int lazy = 0;
  for (auto _ : state) {
    checksum = 0;
    lazy = 0;
    for (const BoardBytes& board : s.boards) {
      std::memcpy(b.pos.get(), board.bytes, BOARD_BYTES);
      std::memset(&b.scratch, 0xff, sizeof b.scratch);
      checksum += evaluate(b.scratch, *b.pos, *b.pawnTable);
      lazy += b.scratch.kingAttackers[WHITE] == -1;
    }
  }
  state.counters["checksum"] = double(checksum);
  state.counters["lazyExits"] = double(lazy);
  state.counters["positions"] = double(s.boards.size());
}

}  // namespace

// Argument: the number of sample positions cycled through (0: all). A few
// thousand keep boards and pawn entries in cache, as in a search; the whole
// sample adds a memory miss per pawn probe.
BENCHMARK(BM_EvaluateWarm)->Arg(2000)->Arg(0);
BENCHMARK(BM_EvaluateCold)->Arg(2000)->Arg(0);
BENCHMARK(BM_CopyBoardOnly)->Arg(2000)->Arg(0);
BENCHMARK(BM_EvaluateChildren);
BENCHMARK(BM_EvaluateChecksum)->Iterations(1)->Unit(benchmark::kMillisecond);
