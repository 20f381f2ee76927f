#include "search/searcher.h"

#include <cstring>
#include <new>

#include "board/platform.h"
#include "search/reduction.h"

void* Searcher::operator new(size_t bytes) {
  if (void* block = allocateTable(bytes, alignof(Searcher))) return block;
  throw std::bad_alloc();
}

void* Searcher::operator new[](size_t bytes) { return operator new(bytes); }

void* Searcher::operator new[](size_t bytes, const std::nothrow_t&) noexcept {
  return allocateTable(bytes, alignof(Searcher));
}

void Searcher::operator delete(void* block) noexcept { releaseAligned(block); }

void Searcher::operator delete[](void* block) noexcept { releaseAligned(block); }

void Searcher::operator delete[](void* block, const std::nothrow_t&) noexcept { releaseAligned(block); }

Searcher::Searcher() {
  std::memset(moveLists, 0, sizeof moveLists);
  std::memset(pv, 0, sizeof pv);
  std::memset(pvLength, 0, sizeof pvLength);
  std::memset(bestPv, 0, sizeof bestPv);
  std::memset(lines, 0, sizeof lines);
  std::memset(shownLines, 0, sizeof shownLines);
  std::memset(killers, 0, sizeof killers);
  std::memset(history, 0, sizeof history);
  std::memset(moveStack, 0, sizeof moveStack);
  std::memset(movedPiece, 0, sizeof movedPiece);
  std::memset(evalStack, 0, sizeof evalStack);
  std::memset(counterMoveHistory, 0, sizeof counterMoveHistory);
  std::memset(followUpHistory, 0, sizeof followUpHistory);
  std::memset(&evalScratch, 0, sizeof evalScratch);
  std::memset(&position, 0, sizeof position);
  std::memset(&pawnTable, 0, sizeof pawnTable);

  // Late-move reductions grow with the logarithms of depth and move number;
  // row 0 and column 0 stay 0.
  std::memset(lmr, 0, sizeof lmr);
  for (int d = 1; d < 64; ++d)
    for (int m = 1; m < 64; ++m) lmr[d][m] = lmrEntry(d, m);
}

Searcher::~Searcher() {
  for (uint32_t i = 0; i < helperCount; ++i) helpers[i].flags.fetch_or(FLAG_HALT, std::memory_order_relaxed);
  flags.fetch_or(FLAG_STOP | FLAG_SILENT, std::memory_order_relaxed);
  thread.release();
}
