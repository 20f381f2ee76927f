/*
 * Decides whether the game has ended: it tries the generated moves on pos until two prove legal,
 * then tests dead position, mate or stalemate, fifty moves and repetition, in that order.
 */
#include "board/gameresult.h"

#include "board/movegen.h"

bool gameResult(Position& pos, std::string& result, std::string& comment, int& legalCount, Move& legalMove) {
  MoveList list;
  generateAll(pos, list);
  legalCount = 0;
  for (uint64_t i = 0; i < list.count && legalCount < 2; ++i) {
    if (!makeMove(pos, list.entries[i].move)) continue;
    unmakeMove(pos);
    ++legalCount;
    legalMove = list.entries[i].move;
  }

  if (deadPosition(pos)) {
    result = "1/2-1/2";
    comment = "{Insufficient material}";
    return true;
  }
  if (legalCount == 0) {
    if (inCheck(pos)) {
      result = pos.stm == BLACK ? "1-0" : "0-1";
      comment = pos.stm == BLACK ? "{White mates}" : "{Black mates}";
    } else {
      result = "1/2-1/2";
      comment = "{Stalemate}";
    }
    return true;
  }
  // Tested after mate, so a mating move that brings the counter to 100 still wins.
  if (pos.fifty >= 100) {
    result = "1/2-1/2";
    comment = "{Fifty moves rule}";
    return true;
  }
  if (repetitionCount(pos) >= 3) {
    result = "1/2-1/2";
    comment = "{Threefold repetition}";
    return true;
  }
  return false;
}
