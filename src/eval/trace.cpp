#include "eval/trace.h"

#include <algorithm>

// The position carries its material and piece squares as running sums; the
// trace lists the Psq entry of every piece instead, which add up to them.
void EvalTrace::start(const Position& pos, int gamePhase, bool lazyExit) {
  phase = gamePhase;
  stm = pos.stm;
  lazy = lazyExit;
  entries.clear();
  for (Color c : {WHITE, BLACK}) {
    dangerBase[c] = 0;
    dangerInputCount[c] = 0;
  }
  for (Square s = 0; s < 64; ++s)
    if (pos.board[s] != NO_PIECE) add(Psq[pos.board[s]][s], 1);
}

// A king is scored once per evaluation, so its inputs fit the fixed room.
void EvalTrace::danger(Color c, const int32_t& weight, int count) {
  if (dangerInputCount[c] < KING_DANGER_INPUTS) dangerInputs[c][dangerInputCount[c]++] = {&weight, count};
}

void EvalTrace::finish() {
  std::sort(entries.begin(), entries.end(),
            [](const TracedEntry& a, const TracedEntry& b) { return a.entry < b.entry; });
  size_t kept = 0;
  for (size_t i = 0; i < entries.size();) {
    TracedEntry merged = entries[i];
    for (++i; i < entries.size() && entries[i].entry == merged.entry; ++i) merged.count += entries[i].count;
    if (merged.count != 0) entries[kept++] = merged;
  }
  entries.resize(kept);
}
