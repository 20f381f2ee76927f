// ThreadSanitizer checks these tests: worker threads clear the table.
#include <gtest/gtest.h>

#include <cstring>

#include "search/tt.h"

namespace {

// So few clusters make keys that share one quick to find.
constexpr uint64_t CLUSTERS = 16;
constexpr uint64_t BASE_KEY = 0x9d39247e33776d41ULL;

const Move SOME_MOVE = makeMoveWord(52, 36, 0, 0, PAWN | WHITE);

class TTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A new table for every test keeps entries of the previous one from filling slots or answering
    // probes.
    ASSERT_TRUE(allocateClusters(CLUSTERS));
    TT.generation = 0;
  }
  // Later tests of the program find a table again, as after start-up.
  void TearDown() override {
    TT.generation = 0;
    // Only a test that ends without a table, such as the failed resize, needs this.
    if (!TT.clusters) {
      ASSERT_TRUE(allocateClusters(CLUSTERS));
    }
  }

  // Ply 0 will do here, since the ply matters only for the score and the score is dropped.
  static bool present(uint64_t key) {
    TTHit hit;
    return probe(key, 0, hit);
  }

  // The n-th key, from BASE_KEY on, that the table puts into BASE_KEY's
  // cluster.
  static uint64_t keyInCluster(int n) {
    uint64_t key = BASE_KEY;
    // The comparison adds 1 to found only when the new key falls into the cluster, so n = 0
    // returns BASE_KEY itself. The step is odd, so keys do not repeat before all 64-bit values are
    // used, and the same n gives the same key while the cluster count stays the same.
    for (int found = 0; found < n; found += &clusterOf(key) == &clusterOf(BASE_KEY)) key += 0x9e3779b97f4a7c15ULL;
    return key;
  }

  // The slot of the cluster that holds key, or null.
  static TTEntry* entryOf(uint64_t key) {
    // The lock word holds key ^ data, so XOR with the data gives the key back. The pointer leads
    // into the live table and is valid until the next allocation.
    for (TTEntry& entry : clusterOf(key).entry)
      if ((entry.lock.load() ^ entry.data.load()) == key) return &entry;
    return nullptr;
  }
};

TEST_F(TTableTest, FreshTableMissesEveryProbe) {
  TTHit hit;
  for (uint64_t key = 1; key < 2000; key += 7) EXPECT_FALSE(probe(key * 0x9e3779b97f4a7c15ULL, 0, hit)) << key;
}

TEST_F(TTableTest, StoredEntryReadsBackWithAllFields) {
  store(SOME_MOVE, -345, 9, 3, BOUND_LOWER, BASE_KEY);
  TTHit hit;
  ASSERT_TRUE(probe(BASE_KEY, 3, hit));
  EXPECT_EQ(hit.move, SOME_MOVE);
  EXPECT_EQ(hit.score, -345);
  EXPECT_EQ(hit.depth, 9);
  EXPECT_EQ(hit.bound, BOUND_LOWER);
  EXPECT_FALSE(present(BASE_KEY ^ 1));
}

TEST_F(TTableTest, TornEntryFailsTheLockCheck) {
  store(SOME_MOVE, 50, 4, 0, BOUND_EXACT, BASE_KEY);
  TTEntry* slot = entryOf(BASE_KEY);
  ASSERT_NE(slot, nullptr);
  // One data bit changes while the lock stays, so their XOR is now BASE_KEY with bit 40 flipped
  // and the probe misses. A slot mixed from the writes of two threads is rejected in the same way,
  // without a mutex.
  slot->data.store(slot->data.load() ^ (1ULL << 40));
  EXPECT_FALSE(present(BASE_KEY));
}

// Storing a position again rewrites its entry, even a deeper one, and takes
// no second slot: the other entries of the full cluster all survive.
TEST_F(TTableTest, SamePositionOverwritesEvenADeeperEntry) {
  store(SOME_MOVE, 100, 20, 0, BOUND_EXACT, keyInCluster(0));
  store(makeMoveWord(1, 2, 0, 0, KNIGHT), 300, 12, 0, BOUND_LOWER, keyInCluster(1));
  store(SOME_MOVE, 5, 6, 0, BOUND_EXACT, keyInCluster(2));
  store(SOME_MOVE, 5, 6, 0, BOUND_EXACT, keyInCluster(3));
  // Depth 2 replaces depth 12 here because the key matches; the choice by depth applies only when
  // a new key needs a slot.
  store(MOVE_NONE, -7, 2, 0, BOUND_UPPER, keyInCluster(1));
  TTHit hit;
  ASSERT_TRUE(probe(keyInCluster(1), 0, hit));
  EXPECT_EQ(hit.depth, 2);
  EXPECT_EQ(hit.score, -7);
  EXPECT_EQ(hit.bound, BOUND_UPPER);
  EXPECT_EQ(hit.move, MOVE_NONE);  // a store without a move erases the old one
  for (int i : {0, 2, 3}) EXPECT_TRUE(present(keyInCluster(i))) << i;
}

TEST_F(TTableTest, FullClusterOfTheCurrentSearchLosesItsShallowestEntry) {
  const int depths[4] = {5, 3, 7, 3};
  for (int i = 0; i < 4; ++i) store(SOME_MOVE, 0, depths[i], 0, BOUND_EXACT, keyInCluster(i));
  // The new entry is shallower than all four, yet it is stored: a store is not refused for its low
  // depth.
  store(SOME_MOVE, 0, 1, 0, BOUND_EXACT, keyInCluster(4));
  // Entries 1 and 3 are equally shallow: one of them goes.
  EXPECT_TRUE(present(keyInCluster(0)));
  // Unequal results mean that exactly one of the two is left.
  EXPECT_NE(present(keyInCluster(1)), present(keyInCluster(3)));
  EXPECT_TRUE(present(keyInCluster(2)));
  EXPECT_TRUE(present(keyInCluster(4)));
}

TEST_F(TTableTest, EntryOfAnEarlierSearchGoesFirstEvenWhenDeepest) {
  store(SOME_MOVE, 0, 1, 0, BOUND_EXACT, keyInCluster(0));
  store(SOME_MOVE, 0, 30, 0, BOUND_EXACT, keyInCluster(1));
  // The new generation turns both stored entries into old ones. Age counts before depth: the entry
  // of depth 30 later goes while those of depths 2, 3 and 4 stay.
  TT.generation = 1;
  store(SOME_MOVE, 0, 2, 0, BOUND_EXACT, keyInCluster(2));
  store(SOME_MOVE, 0, 3, 0, BOUND_EXACT, keyInCluster(3));
  // Two old entries: the shallower old one goes, then the deep old one.
  store(SOME_MOVE, 0, 4, 0, BOUND_EXACT, keyInCluster(4));
  EXPECT_FALSE(present(keyInCluster(0)));
  EXPECT_TRUE(present(keyInCluster(1)));
  store(SOME_MOVE, 0, 4, 0, BOUND_EXACT, keyInCluster(5));
  EXPECT_FALSE(present(keyInCluster(1)));
  for (int i = 2; i <= 5; ++i) EXPECT_TRUE(present(keyInCluster(i))) << i;
}

TEST_F(TTableTest, GenerationComparesByItsLowEightBits) {
  TT.generation = 44;
  store(SOME_MOVE, 0, 40, 0, BOUND_EXACT, keyInCluster(0));
  TT.generation = 300;  // 300 & 0xff == 44: the deep entry is still current
  // The cluster now holds depths 40, 11, 12 and 13. If whole generations were compared, 44 would
  // differ from 300 and the deep entry would go first; as all count as current, depth 11 goes.
  for (int i = 1; i < 4; ++i) store(SOME_MOVE, 0, 10 + i, 0, BOUND_EXACT, keyInCluster(i));
  store(SOME_MOVE, 0, 1, 0, BOUND_EXACT, keyInCluster(4));
  EXPECT_TRUE(present(keyInCluster(0)));
  EXPECT_FALSE(present(keyInCluster(1)));
}

// A score seen at storePly, the raw value the slot must then hold, and what a probe at probePly
// must return.
struct ScoreCase {
  int score;
  int storePly;
  int inTable;
  int probePly;
  int readBack;
};

TEST_F(TTableTest, MateScoresAreStoredRelativeToTheNode) {
  // In the first case a mate 13 plies from the root, found at ply 10, is 3 plies from the node, so
  // 10 is added for the table. Read at ply 4 it is 3 + 4 = 7 plies from the root. Scores for the
  // losing side mirror this, and tablebase wins are not shifted.
  const ScoreCase cases[] = {
      {MATE_SCORE - 13, 10, MATE_SCORE - 3, 4, MATE_SCORE - 7},
      {-(MATE_SCORE - 13), 10, -(MATE_SCORE - 3), 4, -(MATE_SCORE - 7)},
      {TT_MATE_BAND, 5, TT_MATE_BAND + 5, 5, TT_MATE_BAND},
      {-TT_MATE_BAND, 5, -TT_MATE_BAND - 5, 5, -TT_MATE_BAND},
      {TT_MATE_BAND - 1, 5, TT_MATE_BAND - 1, 9, TT_MATE_BAND - 1},  // between the bands: unchanged
      {-(TT_MATE_BAND - 1), 5, -(TT_MATE_BAND - 1), 9, -(TT_MATE_BAND - 1)},
      {TB_WIN_SCORE - 7, 7, TB_WIN_SCORE - 7, 3, TB_WIN_SCORE - 7},
      {0, 60, 0, 2, 0},
  };
  for (const ScoreCase& c : cases) {
    // All cases use the same key, so the table is replaced to keep an earlier case from answering.
    ASSERT_TRUE(allocateClusters(CLUSTERS));
    store(SOME_MOVE, c.score, 5, c.storePly, BOUND_EXACT, BASE_KEY);
    const TTEntry* slot = entryOf(BASE_KEY);
    ASSERT_NE(slot, nullptr);
    // The raw value is checked too: with equal plies, a store and a probe that both left out the
    // shift would still agree.
    EXPECT_EQ(ttRawScore(slot->data.load()), c.inTable) << "score " << c.score << " at ply " << c.storePly;
    TTHit hit;
    ASSERT_TRUE(probe(BASE_KEY, c.probePly, hit));
    EXPECT_EQ(hit.score, c.readBack) << "score " << c.score << " read at ply " << c.probePly;
  }
}

TEST_F(TTableTest, DepthIsASignedByte) {
  // -1 must not come back as 255, and the tablebase marker takes the lowest value a signed byte
  // has.
  const int depths[][2] = {{-1, -1}, {TT_DEPTH_TABLEBASE, -128}, {127, 127}, {0, 0}};
  for (const auto& d : depths) {
    store(SOME_MOVE, 1, d[0], 0, BOUND_UPPER, BASE_KEY);
    TTHit hit;
    ASSERT_TRUE(probe(BASE_KEY, 0, hit));
    EXPECT_EQ(hit.depth, d[1]) << "stored depth " << d[0];
  }
}

TEST_F(TTableTest, ResizeToZeroFailsAndKeepsTheTable) {
  store(SOME_MOVE, 1, 3, 0, BOUND_EXACT, BASE_KEY);
  // The same pointer, count and entry afterwards show that a size of zero or less is turned down
  // before the old table is released.
  TTCluster* before = TT.clusters;
  EXPECT_FALSE(resize(0, 1));
  EXPECT_FALSE(resize(-4, 1));
  EXPECT_EQ(TT.clusters, before);
  EXPECT_EQ(TT.clusterCount, CLUSTERS);
  EXPECT_TRUE(present(BASE_KEY));
}

TEST_F(TTableTest, ResizeGives16384ClustersPerMegabyteAllEmpty) {
  ASSERT_TRUE(resize(1, 2));
  EXPECT_EQ(TT.clusterCount, 16384u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(TT.clusters) % 64, 0u);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(TT.clusters);
  // ASSERT stops at the first bad byte; EXPECT could report a million of them.
  for (uint64_t i = 0; i < TT.clusterCount * 64; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  ASSERT_TRUE(resize(0.5, 1));
  EXPECT_EQ(TT.clusterCount, 8192u);
}

TEST_F(TTableTest, ClearZeroesEveryByteWhateverTheThreadCount) {
  ASSERT_TRUE(allocateClusters(100));
  for (int threads : {1, 3, 7}) {
    // The table is filled with a nonzero byte first, so that any byte a thread skips is seen. With
    // 7 threads the slices are 914 bytes and the tail is 2.
    std::memset(static_cast<void*>(TT.clusters), 0xa5, 6400);
    ASSERT_TRUE(clear(threads));
    // With 3 threads: slices of 2133 bytes and a 1-byte tail.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(TT.clusters);
    for (int i = 0; i < 6400; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i << " with " << threads << " threads";
  }
}

TEST_F(TTableTest, FailedResizeLeavesNoTableAndClearFails) {
  // Unlike a size of zero, this request gives up the old table before it fails, so count and
  // pointer must both be reset. TearDown allocates again.
  ASSERT_FALSE(resize(1e30, 1));  // cannot be allocated: no table left
  EXPECT_EQ(TT.clusters, nullptr);
  EXPECT_EQ(TT.clusterCount, 0u);
  EXPECT_FALSE(clear(2));
}

}  // namespace
