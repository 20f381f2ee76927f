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

constexpr int TT_MATE_BAND = MATE_SCORE - 49;  // 32718: stored relative to the node

// Data word fields.
constexpr uint64_t ttMove(uint64_t data) { return data & 0xffffff; }
constexpr int ttAge(uint64_t data) { return int((data >> 24) & 0xff); }
constexpr int ttBound(uint64_t data) { return int((data >> 32) & 3); }
constexpr int ttRawScore(uint64_t data) { return int(int64_t(data << 8) >> 42); }  // bits 34-55, sign-extended
constexpr int ttDepth(uint64_t data) { return int(int8_t(data >> 56)); }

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

bool probe(uint64_t key, int ply, TTHit& hit);
void store(Move move, int score, int depth, int ply, int bound, uint64_t key);
bool resize(double megabytes, int threadCount);
bool clear(int threadCount);
// Frees the block and allocates exactly clusterCount clusters, zeroed on the
// calling thread (start-up and benchmark tables); false when that fails.
bool allocateClusters(uint64_t clusterCount);
