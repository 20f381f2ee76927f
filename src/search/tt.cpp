#include "search/tt.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "board/platform.h"

TTable TT;

static void releaseBlock() {
  releaseAligned(TT.clusters);
  TT.clusters = nullptr;
  TT.clusterCount = 0;
}

// Allocates count clusters without initialising them; the callers zero them.
static bool allocateBlock(uint64_t count) {
  releaseBlock();
  if (count == 0 || count > SIZE_MAX / sizeof(TTCluster)) return false;
  void* block = allocateTable(count * sizeof(TTCluster), alignof(TTCluster));
  if (!block) return false;
  TT.clusters = static_cast<TTCluster*>(block);
  TT.clusterCount = count;
  return true;
}

bool probe(uint64_t key, int ply, TTHit& hit) { return probeInline(key, ply, hit); }

// Writes into the key's own slot or an empty one when the cluster has it;
// otherwise replaces an entry of an earlier search before a current one, and
// among equals the shallowest (the lower slot on a tie). The lock word goes
// last, so a reader never accepts a half-written entry.
void store(Move move, int score, int depth, int ply, int bound, uint64_t key) {
  TTCluster& cluster = clusterOf(key);
  const int age = TT.generation & 0xff;
  TTEntry* slot = nullptr;
  for (TTEntry& entry : cluster.entry) {
    uint64_t lock = entry.lock.load(std::memory_order_relaxed);
    if (lock == 0 || (lock ^ entry.data.load(std::memory_order_relaxed)) == key) {
      slot = &entry;
      break;
    }
  }
  if (!slot) {
    slot = &cluster.entry[0];
    uint64_t candidate = slot->data.load(std::memory_order_relaxed);
    for (TTEntry& entry : cluster.entry) {
      uint64_t data = entry.data.load(std::memory_order_relaxed);
      int candidateCurrent = ttAge(candidate) == age;
      int shallower = ttDepth(data) < ttDepth(candidate);
      int current = ttAge(data) == age;
      if (candidateCurrent + shallower > current) {
        slot = &entry;
        candidate = data;
      }
    }
  }
  uint64_t data = ttPack(move, age, bound, ttScoreToTable(score, ply), depth);
  slot->data.store(data, std::memory_order_relaxed);
  slot->lock.store(data ^ key, std::memory_order_relaxed);
}

bool resize(double megabytes, int threadCount) {
  const double clusters = megabytes * double(TT_CLUSTERS_PER_MB);
  // 0 megabytes, or any size below one cluster, fails and keeps the table.
  if (!(clusters >= 1)) return false;
  if (clusters >= 18446744073709551616.0) {
    releaseBlock();
    return false;
  }
  if (!allocateBlock(uint64_t(clusters))) return false;
  return clear(threadCount);
}

// Zeroes the block in equal byte slices, one per worker thread; the calling
// thread takes the remainder at the end. A worker that cannot be started
// leaves its slice to the calling thread.
bool clear(int threadCount) {
  if (!TT.clusters) return false;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(TT.clusters);
  const uint64_t total = TT.clusterCount * sizeof(TTCluster);
  if (threadCount <= 1) {
    std::memset(bytes, 0, total);
    return true;
  }
  const uint64_t n = uint64_t(threadCount);
  const uint64_t slice = total / n;
  std::vector<std::thread> workers;
  for (uint64_t i = 0; i < n; ++i) {
    unsigned char* start = bytes + i * slice;
    try {
      workers.emplace_back([start, slice] { std::memset(start, 0, slice); });
    } catch (...) {
      std::memset(start, 0, slice);
    }
  }
  std::memset(bytes + n * slice, 0, total - n * slice);
  for (std::thread& worker : workers) worker.join();
  return true;
}

bool allocateClusters(uint64_t clusterCount) {
  if (!allocateBlock(clusterCount)) return false;
  std::memset(static_cast<void*>(TT.clusters), 0, clusterCount * sizeof(TTCluster));
  return true;
}

int hashfull() {
  const uint64_t clusters = std::min<uint64_t>(TT.clusterCount, 1000);
  if (clusters == 0) return 0;
  const int age = TT.generation & 0xff;
  uint64_t current = 0;
  for (uint64_t i = 0; i < clusters; ++i)
    for (const TTEntry& entry : TT.clusters[i].entry) {
      const uint64_t data = entry.data.load(std::memory_order_relaxed);
      if (data != 0 && ttAge(data) == age) ++current;
    }
  return int(current * 1000 / (clusters * 4));
}
