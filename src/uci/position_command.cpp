#include "uci/position_command.h"

#include <algorithm>

#include "board/movetext.h"
#include "board/platform.h"
#include "board/position.h"
#include "search/control.h"
#include "search/searcher.h"

namespace {

// Helpers first, the main Position last, so the main one always ends up in
// the state the command describes.
template <typename Action>
bool forEachPosition(Searcher& main, Action action) {
  for (uint32_t i = 0; i < main.helperCount; ++i) action(main.helpers[i].position);
  return action(main.position);
}

}  // namespace

bool refusedPosition(const Searcher& main, const std::string& what) {
  if (main.positionRefused) printLine("info string No position to " + what + ": the last position command was refused");
  return main.positionRefused;
}

bool applyMoveToAllPositions(Searcher& main, Move m) {
  return forEachPosition(main, [m](Position& pos) { return makeMove(pos, m); });
}

void positionCommand(Searcher& main, const std::vector<std::string>& tokens) {
  // Refused until the command has set a position: the old one is no longer
  // the GUI's game, and a go must not answer a move for it.
  main.positionRefused = true;
  if (tokens.size() < 2) {
    printLine("Fatal error: invalid parameters for position command");
    return;
  }
  // The search thread must be done with the Positions before they change.
  auto idle = waitUntilIdle(main);
  auto moves = std::find(tokens.begin() + 2, tokens.end(), "moves");

  if (tokens[1] == "fen") {
    std::string fen;
    for (auto t = tokens.begin() + 2; t != moves; ++t) {
      if (!fen.empty()) fen += ' ';
      fen += *t;
    }
    // A bad FEN, reported once by the main Position, leaves every Position as
    // it was; a move list meant for the new position must not be played on
    // the old one.
    if (!setFen(main.position, fen, main.chess960)) return;
    for (uint32_t i = 0; i < main.helperCount; ++i) setFen(main.helpers[i].position, fen, main.chess960);
  } else if (tokens[1] == "startpos") {
    forEachPosition(main, [&main](Position& pos) {
      setStartPosition(pos, main.chess960);
      return true;
    });
  } else {
    return;
  }
  main.positionRefused = false;

  if (moves == tokens.end()) return;
  for (auto t = moves + 1; t != tokens.end(); ++t) {
    // A move that does not fit the position ends the list: every later move
    // was written for a position the engine does not have. "0000" passes the
    // move to the other side, which analysis GUIs send; in check it would
    // leave the king attacked, so there it does not fit either.
    const bool nullMove = *t == "0000";
    Move m = nullMove ? MOVE_NONE : parseMove(*t, main.position);
    if (nullMove ? inCheck(main.position) : m == MOVE_NONE) {
      printLine("info string Illegal move " + *t + ": it and the moves after it are not played");
      return;
    }
    if (nullMove)
      forEachPosition(main, [](Position& pos) {
        makeNullMove(pos);
        return true;
      });
    else
      applyMoveToAllPositions(main, m);
    // Long game records keep only the history repetition detection needs,
    // leaving room in the undo stack for the search.
    forEachPosition(main, [](Position& pos) {
      trimHistory(pos);
      return true;
    });
  }
}
