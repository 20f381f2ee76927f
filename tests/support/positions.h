#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "board/position.h"
#include "board/types.h"

// Positions and squares written as in the tests' sources.

inline Square squareOf(const std::string& name) { return (8 - (name[1] - '0')) * 8 + (name[0] - 'a'); }

// "a2 a3 h8" -> the set of those squares.
inline Bitboard squares(const std::string& names) {
  std::istringstream in(names);
  Bitboard b = 0;
  for (std::string name; in >> name;) b |= squareBit(squareOf(name));
  return b;
}

// A position set up from a FEN that must be accepted.
inline std::unique_ptr<Position> positionFrom(const std::string& fen) {
  auto pos = std::make_unique<Position>();
  EXPECT_TRUE(setFen(*pos, fen)) << fen;
  return pos;
}
