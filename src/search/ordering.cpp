#include "search/ordering.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "board/see.h"
#include "search/searcher.h"

// History arithmetic is 32-bit two's complement: deep cut-offs make the
// update overshoot, and wrapping keeps those values defined instead of
// overflowing.
static int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
static int32_t wrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// One history entry gains HISTORY_GAIN times the update's delta, less the
// share scale / HISTORY_DECAY_DIVISOR of what it holds: entries saturate near
// +-HISTORY_GAIN * HISTORY_DECAY_DIVISOR (16384).
constexpr int32_t HISTORY_GAIN = 32;
constexpr int32_t HISTORY_DECAY_DIVISOR = 512;
// The largest bonus of the follow-up table's update (see
// updateQuietHistories).
constexpr int32_t FOLLOW_UP_BONUS_CAP = 400;
// A quiet move's score weighs its butterfly history this many times against
// the two continuation histories.
constexpr int32_t BUTTERFLY_WEIGHT = 100;
// A capture or promotion scores CAPTURE_SCORE plus this many times the value
// it gains, less the value of the moving piece.
constexpr int32_t CAPTURE_GAIN_WEIGHT = 10;

static void applyHistory(int32_t& entry, int32_t delta, int32_t scale) {
  entry = wrapAdd(entry, wrapAdd(wrapMul(HISTORY_GAIN, delta), -(wrapMul(entry, scale) / HISTORY_DECAY_DIVISOR)));
}

// A row of zeros stands in for a missing previous move, so a quiet move's
// score adds both continuation rows without testing for them move by move.
static const int32_t NoContinuation[PIECE_CODES * 64] = {};

int scoreMoves(Searcher& s, MoveList& list, Move ttMove, int ply) {
  const Color us = s.position.stm;
  const bool hasPrevious = ply >= 1 && s.moveStack[ply - 1] != MOVE_NONE;
  const bool hasFollowUp = ply >= 2 && s.moveStack[ply - 2] != MOVE_NONE;
  const int32_t* counter = NoContinuation;
  const int32_t* followUp = NoContinuation;
  if (hasPrevious) counter = &s.counterMoveHistory[s.movedPiece[ply - 1]][moveTo(s.moveStack[ply - 1])][0][0];
  if (hasFollowUp) followUp = &s.followUpHistory[s.movedPiece[ply - 2]][moveTo(s.moveStack[ply - 2])][0][0];
  // Read once: the stores into the list could otherwise alias them.
  const Move killer0 = s.killers[ply][0], killer1 = s.killers[ply][1];
  const int32_t(&butterfly)[64][64] = s.history[us];

  int noisy = 0;
  for (uint64_t i = 0; i < list.count; ++i) {
    MoveEntry& entry = list.entries[i];
    const Move m = entry.move;
    noisy += !isQuiet(m);
    if (m == ttMove) {
      entry.score = TT_MOVE_SCORE;
      std::swap(entry, list.entries[0]);
    } else if (!isQuiet(m)) {
      entry.score = (PieceValue[moveCaptured(m)] + PieceValue[movePromotion(m)]) * CAPTURE_GAIN_WEIGHT + CAPTURE_SCORE -
                    PieceValue[movePiece(m)];
    } else if (m == killer0 || m == killer1) {
      entry.score = KILLER_SCORE;
    } else {
      const int index = movePiece(m) * 64 + moveTo(m);
      entry.score = wrapAdd(wrapAdd(wrapMul(butterfly[moveFrom(m)][moveTo(m)], BUTTERFLY_WEIGHT), counter[index]),
                            followUp[index]);
    }
  }
  return noisy;
}

// Exchanges a and b when exchange holds, without a branch: whether an entry
// of a selection pass beats the one held is as good as random, and a
// mispredicted branch costs more than these few operations.
static void exchangeIf(bool exchange, MoveEntry& a, MoveEntry& b) {
  const uint32_t mask = 0u - uint32_t(exchange);
  const uint32_t moves = (a.move ^ b.move) & mask;
  const int32_t scores = (a.score ^ b.score) & int32_t(mask);
  a.move ^= moves;
  b.move ^= moves;
  a.score ^= scores;
  b.score ^= scores;
}

// Selection step: the table move in slot 0 is taken without a pass; otherwise
// the best-scored untried entry is swapped into slot i (ties keep the earlier
// entry), so a node that cuts off early never sorts its whole list. The entry
// bound for slot i is held in registers: each better entry changes places
// with it there, and slot i is written once.
Move pickMove(MoveList& list, int i) {
  MoveEntry* entries = list.entries;
  if (i == 0 && entries[0].score == TT_MOVE_SCORE) return entries[0].move;
  MoveEntry held = entries[i];
  for (uint64_t j = uint64_t(i) + 1; j < list.count; ++j) {
    MoveEntry e = entries[j];
    exchangeIf(e.score > held.score, held, e);
    entries[j] = e;
  }
  entries[i] = held;
  return held.move;
}

// After a quiet beta cut-off: the cut-off move gains and every quiet move
// tried before it loses, in the butterfly and both continuation tables (from
// ply 3 on); the killers of the ply are updated at every ply. The bonus is
// depth x depth; FOLLOW_UP_BONUS_CAP caps it after the counter-move update
// and before the follow-up one, and the cap stays for the rest of the list.
// So the first quiet move's butterfly and counter-move updates take the
// bonus in full and every later update takes it capped: that order is part
// of the rule, and moving the cap changes the search.
void updateQuietHistories(Searcher& s, Move cutoff, int depth, int ply, const Move* quiets, int quietCount) {
  if (ply > 2) {
    const Color us = s.position.stm;
    const Move previous = s.moveStack[ply - 1];
    const Move twoBack = s.moveStack[ply - 2];
    int32_t bonus = wrapMul(depth, depth);
    for (int k = 0; k < quietCount; ++k) {
      const Move q = quiets[k];
      const int32_t delta = q == cutoff ? bonus : -bonus;
      const int32_t magnitude = std::abs(delta);
      applyHistory(s.history[us][moveFrom(q)][moveTo(q)], delta, magnitude);
      if (previous != MOVE_NONE)
        applyHistory(s.counterMoveHistory[s.movedPiece[ply - 1]][moveTo(previous)][movePiece(q)][moveTo(q)], delta,
                     magnitude);
      bonus = std::min(bonus, FOLLOW_UP_BONUS_CAP);
      if (twoBack != MOVE_NONE)
        applyHistory(s.followUpHistory[s.movedPiece[ply - 2]][moveTo(twoBack)][movePiece(q)][moveTo(q)], delta, bonus);
    }
  }
  if (s.killers[ply][0] != cutoff) {
    s.killers[ply][1] = s.killers[ply][0];
    s.killers[ply][0] = cutoff;
  }
}

void clearHistory(Searcher& main) {
  clearTables(main, HISTORY_TABLE);
  for (uint32_t i = 0; i < main.helperCount; ++i) clearTables(main.helpers[i], HISTORY_TABLE);
}

void clearKillers(Searcher& main) {
  clearTables(main, KILLER_TABLE);
  for (uint32_t i = 0; i < main.helperCount; ++i) clearTables(main.helpers[i], KILLER_TABLE);
}
