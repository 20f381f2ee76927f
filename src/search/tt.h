#pragma once

#include <atomic>
#include <cstdint>

#include "board/types.h"

// The shared transposition table: 64-byte clusters of four 16-byte entries,
// read and written by every search thread without locks. Each entry is a
// packed data word and a lock word (key XOR data); a torn entry fails the XOR
// check and reads as a miss.

constexpr int BOUND_UPPER = 0;
constexpr int BOUND_EXACT = 1;
constexpr int BOUND_LOWER = 2;

// Depth byte of tablebase results: reads back as -128, below every search depth.
constexpr int TT_DEPTH_TABLEBASE = 0x80;

// Table sizes: clusters per megabyte, the table the engine starts with and
// the one the benchmark searches with.
constexpr uint64_t TT_CLUSTERS_PER_MB = (1 << 20) / 64;
constexpr uint64_t TT_STARTUP_MB = 128;
constexpr uint64_t TT_STARTUP_CLUSTERS = TT_STARTUP_MB * TT_CLUSTERS_PER_MB;
constexpr uint64_t TT_BENCH_CLUSTERS = 16 * TT_CLUSTERS_PER_MB;

// Data word fields.
constexpr uint64_t ttMove(uint64_t data) { return data & 0xffffff; }
constexpr int ttAge(uint64_t data) { return int((data >> 24) & 0xff); }
constexpr int ttBound(uint64_t data) { return int((data >> 32) & 3); }
constexpr int ttRawScore(uint64_t data) { return int(int64_t(data << 8) >> 42); }  // bits 34-55, sign-extended
constexpr int ttDepth(uint64_t data) { return int(int8_t(data >> 56)); }

constexpr uint64_t ttPack(Move move, int age, int bound, int score, int depth) {
  return (uint64_t(move) & 0xffffff) | uint64_t(age & 0xff) << 24 | uint64_t(bound & 3) << 32 |
         (uint64_t(uint32_t(score)) & 0x3fffff) << 34 | uint64_t(depth & 0xff) << 56;
}

// Mate scores in the band are kept as distances from the storing node, so an
// entry reads correctly at whatever ply the position turns up again.
constexpr int ttScoreToTable(int score, int ply) {
  if (score >= TT_MATE_BAND && score <= MATE_SCORE) score += ply;
  if (score >= -MATE_SCORE && score <= -TT_MATE_BAND) score -= ply;
  return score;
}

constexpr int ttScoreFromTable(int score, int ply) {
  if (score >= TT_MATE_BAND && score <= MATE_SCORE) return score - ply;
  if (score >= -MATE_SCORE && score <= -TT_MATE_BAND) return score + ply;
  return score;
}

struct TTEntry {
  std::atomic<uint64_t> data;
  std::atomic<uint64_t> lock;
};
static_assert(sizeof(TTEntry) == 16);

struct alignas(64) TTCluster {
  TTEntry entry[4];
};
static_assert(sizeof(TTCluster) == 64);

// A copy of a matching entry, decoded for the probing node.
struct TTHit {
  Move move;
  int score;  // already adjusted to the probing node's ply
  int depth;
  int bound;
};

struct TTable {
  TTCluster* clusters = nullptr;
  uint64_t clusterCount = 0;
  int32_t generation = 0;
};

extern TTable TT;

// The cluster that holds a key's entries: the key modulo the cluster count.
// A power-of-two count (the bench table and every power-of-two Hash size)
// keeps the low bits of the key, the same cluster without a 64-bit division.
inline TTCluster& clusterOf(uint64_t key) {
  const uint64_t n = TT.clusterCount;
  return TT.clusters[(n & (n - 1)) == 0 ? key & (n - 1) : key % n];
}

// Starts loading the key's cluster as soon as a child's key is known, so the
// child's probe finds it in the cache instead of waiting on memory.
inline void prefetchCluster(uint64_t key) { __builtin_prefetch(&clusterOf(key)); }

// Scans the key's cluster and decodes the first slot whose lock XOR data
// equals the key. Both words are copied once, so a slot rewritten meanwhile
// by another thread cannot mix into the result. The alpha-beta search calls
// this in place; probe is the same scan as a function.
inline bool probeInline(uint64_t key, int ply, TTHit& hit) {
  for (TTEntry& entry : clusterOf(key).entry) {
    uint64_t data = entry.data.load(std::memory_order_relaxed);
    uint64_t lock = entry.lock.load(std::memory_order_relaxed);
    if ((lock ^ data) == key) {
      hit.move = Move(ttMove(data));
      hit.score = ttScoreFromTable(ttRawScore(data), ply);
      hit.depth = ttDepth(data);
      hit.bound = ttBound(data);
      return true;
    }
  }
  return false;
}

// Whether an entry's bound settles a node with window (alpha, beta) at once.
inline bool ttBoundCuts(const TTHit& hit, int alpha, int beta) {
  return hit.bound == BOUND_EXACT || (hit.bound == BOUND_LOWER && hit.score >= beta) ||
         (hit.bound == BOUND_UPPER && hit.score <= alpha);
}

// A table score that bounds the static evaluation from the right side
// replaces it.
inline int ttRefineEvaluation(int eval, const TTHit& hit) {
  if (hit.bound == BOUND_EXACT || (hit.bound == BOUND_LOWER && hit.score > eval) ||
      (hit.bound == BOUND_UPPER && hit.score < eval))
    return hit.score;
  return eval;
}

bool probe(uint64_t key, int ply, TTHit& hit);
void store(Move move, int score, int depth, int ply, int bound, uint64_t key);
// Replaces the table by one of megabytes x 16384 clusters, cleared with
// threadCount threads. 0 megabytes (or a size below one cluster) fails and
// keeps the old table; a failed allocation leaves no table.
bool resize(double megabytes, int threadCount);
// Per mille of the entries of the first 1,000 clusters (all, when fewer)
// that the current search generation wrote: the "hashfull" of info lines.
int hashfull();
bool clear(int threadCount);
// Frees the block and allocates exactly clusterCount clusters, zeroed on the
// calling thread (start-up and benchmark tables); false when that fails.
bool allocateClusters(uint64_t clusterCount);
