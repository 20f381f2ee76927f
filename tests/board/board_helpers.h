#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/position.h"
#include "board/zobrist.h"
#include "support/position_check.h"
#include "support/positions.h"

// Shared helpers of the board tests: square sets by name, positions from FEN
// and from-scratch recomputation of everything the Position keeps
// incrementally.

inline std::vector<Move> generated(const Position& pos, void (*generate)(const Position&, MoveList&) = generateAll) {
  MoveList list;
  generate(pos, list);
  std::vector<Move> moves;
  for (uint64_t i = 0; i < list.count; ++i) moves.push_back(list.entries[i].move);
  return moves;
}

inline std::vector<std::string> uciTexts(const std::vector<Move>& moves) {
  std::vector<std::string> texts;
  for (Move m : moves) texts.push_back(moveToUci(m));
  return texts;
}

// The generated (pseudo-legal) move with this coordinate text, or MOVE_NONE.
inline Move generatedMove(const Position& pos, const std::string& uci) {
  for (Move m : generated(pos, inCheck(pos) ? generateEvasions : generateAll))
    if (moveToUci(m) == uci) return m;
  return MOVE_NONE;
}

inline std::vector<Move> legalOf(Position& pos, const std::vector<Move>& moves) {
  std::vector<Move> legal;
  for (Move m : moves)
    if (makeMove(pos, m)) {
      unmakeMove(pos);
      legal.push_back(m);
    }
  return legal;
}

// Plays coordinate moves that must all be legal.
inline void play(Position& pos, const std::string& moves) {
  std::istringstream in(moves);
  for (std::string text; in >> text;) {
    Move m = parseMove(text, pos);
    ASSERT_NE(m, MOVE_NONE) << text;
    ASSERT_TRUE(makeMove(pos, m)) << text;
  }
}
