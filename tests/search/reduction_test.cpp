#include <gtest/gtest.h>

#include "search/reduction.h"

namespace {

// The reduction the search applies to a late quiet move: the table's entry
// less the reliefs, and never so much that the reduced search loses its
// last ply, nor below 0.
TEST(LateMoveReduction, ReliefsAndTheClamp) {
  struct Case {
    const char* what;
    int entry;
    bool pvNode, killer;
    int historySum, newDepth;
    int expected;
  };
  const Case cases[] = {
      {"depth 10, 12th move, history 12000", 3, false, false, 12000, 9, 1},
      {"the table's entry alone", 3, false, false, 0, 9, 3},
      {"a principal-variation node", 3, true, false, 0, 9, 1},
      {"a killer", 3, false, true, 0, 9, 2},
      {"history counts up to its limit", 4, false, false, 50000, 9, 2},
      {"a bad history adds up to its limit", 2, false, false, -50000, 9, 4},
      {"history short of one step", 3, false, false, 4999, 9, 3},
      {"never below 0", 1, true, true, 20000, 9, 0},
      {"the reduced search keeps one ply", 8, false, false, -20000, 5, 4},
      {"one ply left: no reduction", 2, false, false, 0, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lateMoveReduction(c.entry, c.pvNode, c.killer, c.historySum, c.newDepth), c.expected) << c.what;
}

}  // namespace
