/*
 * Gives Searcher records their memory, first contents and shutdown. Every form of new goes through
 * allocateTable and every form of delete through releaseAligned, so the two must stay paired. The
 * constructor then clears the arrays, which have no initializers of their own, and fills the
 * reduction table.
 */
#include "search/searcher.h"

#include <cstring>
#include <new>

#include "board/platform.h"
#include "search/reduction.h"

void* Searcher::operator new(size_t bytes) {
  if (void* block = allocateTable(bytes, alignof(Searcher))) return block;
  // A plain new expression takes its block as non-null, so failure must throw here; the nothrow
  // form hands the null back and no constructor runs.
  throw std::bad_alloc();
}

void* Searcher::operator new[](size_t bytes) { return operator new(bytes); }

void* Searcher::operator new[](size_t bytes, const std::nothrow_t&) noexcept {
  return allocateTable(bytes, alignof(Searcher));
}

void Searcher::operator delete(void* block) noexcept { releaseAligned(block); }

void Searcher::operator delete[](void* block) noexcept { releaseAligned(block); }

// Called only when a constructor throws inside a nothrow array new; an ordinary delete[] takes the
// form above.
void Searcher::operator delete[](void* block, const std::nothrow_t&) noexcept { releaseAligned(block); }

// Flags combine: HISTORY_TABLE | KILLER_TABLE is 3 and clears just those two. lmr belongs to no
// flag, so it survives every clearing.
void clearTables(Searcher& s, uint32_t tables) {
  if (tables & HISTORY_TABLE) std::memset(s.history, 0, sizeof s.history);
  if (tables & KILLER_TABLE) std::memset(s.killers, 0, sizeof s.killers);
  if (tables & CONTINUATION_TABLES) {
    std::memset(s.counterMoveHistory, 0, sizeof s.counterMoveHistory);
    std::memset(s.followUpHistory, 0, sizeof s.followUpHistory);
  }
  if (tables & PLY_STACKS) {
    std::memset(s.moveStack, 0, sizeof s.moveStack);
    std::memset(s.movedPiece, 0, sizeof s.movedPiece);
    std::memset(s.evalStack, 0, sizeof s.evalStack);
    std::memset(s.pvLength, 0, sizeof s.pvLength);
  }
  if (tables & LINE_TABLES) {
    std::memset(s.moveLists, 0, sizeof s.moveLists);
    std::memset(s.pv, 0, sizeof s.pv);
    std::memset(s.bestPv, 0, sizeof s.bestPv);
    std::memset(s.lines, 0, sizeof s.lines);
    std::memset(s.shownLines, 0, sizeof s.shownLines);
  }
}

Searcher::Searcher() {
  clearTables(*this, ALL_TABLES);
  std::memset(&evalScratch, 0, sizeof evalScratch);
  std::memset(&position, 0, sizeof position);
  std::memset(&pawnTable, 0, sizeof pawnTable);

  // Late-move reductions grow with the logarithms of depth and move number;
  // row 0 and column 0 stay 0.
  std::memset(lmr, 0, sizeof lmr);
  for (int d = 1; d < LMR_TABLE_SIZE; ++d)
    for (int m = 1; m < LMR_TABLE_SIZE; ++m) lmr[d][m] = lmrEntry(d, m);
}

Searcher::~Searcher() {
  haltHelpers(*this);
  // Silence comes before stop: both are bits of one atomic, so a search that sees the stop also
  // sees that it must not answer.
  silence(*this);
  stopNow(*this);
  thread.release();
}
