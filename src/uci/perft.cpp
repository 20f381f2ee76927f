#include "uci/perft.h"

#include "board/movegen.h"
#include "board/movetext.h"
#include "board/platform.h"
#include "board/tokens.h"
#include "search/control.h"
#include "search/searcher.h"
#include "uci/position_command.h"

// Counts leaves with the search's own generators and makeMove as the legality
// filter, so the count checks exactly the code the search runs.
uint64_t perft(Position& pos, int depth, const std::atomic<uint8_t>* flags) {
  if (depth <= 0) return 1;
  // A count that is being ended returns at once; the leaf loops never look.
  if (flags && depth >= 2 && (flags->load(std::memory_order_relaxed) & FLAG_ENDING)) return 0;
  MoveList list;
  if (inCheck(pos))
    generateEvasions(pos, list);
  else
    generateAll(pos, list);
  uint64_t nodes = 0;
  for (uint64_t i = 0; i < list.count; ++i) {
    if (!makeMove(pos, list.entries[i].move)) continue;
    nodes += depth == 1 ? 1 : perft(pos, depth - 1, flags);
    unmakeMove(pos);
  }
  return nodes;
}

namespace {

// Deeper counts could never finish; the bound keeps the game history plus the
// counted line inside the undo history, which a depth-first walk would
// otherwise overrun within moments.
constexpr int MAX_PERFT_DEPTH = 64;
static_assert(HISTORY_GAME_LIMIT + MAX_PERFT_DEPTH <= MAX_HISTORY);

}  // namespace

void perftCommand(Searcher& main, const std::vector<std::string>& tokens) {
  int depth = tokens.size() > 1 ? parseInt(tokens[1]) : 0;
  if (depth < 1 || depth > MAX_PERFT_DEPTH) {
    printLine("Fatal error: invalid parameters for perft command");
    return;
  }
  if (refusedPosition(main, "count")) return;
  // The count runs on the search thread, so the loop still reads the
  // commands that end it.
  startJob(main, waitUntilIdle(main), [&main, depth] {
    Position& pos = main.position;
    MoveList list;
    generateAll(pos, list);
    uint64_t total = 0;
    for (uint64_t i = 0; i < list.count; ++i) {
      Move m = list.entries[i].move;
      if (!makeMove(pos, m)) continue;
      uint64_t nodes = perft(pos, depth - 1, &main.flags);
      unmakeMove(pos);
      if (searchEnding(main)) {
        printLine("info string perft stopped");
        return;
      }
      total += nodes;
      printLine(moveText(m, pos) + ": " + std::to_string(nodes));
    }
    printLine("");
    printLine("Nodes searched: " + std::to_string(total));
  });
}
