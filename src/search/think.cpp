#include "search/think.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/bitops.h"
#include "board/gameresult.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "search/ending.h"
#include "search/report.h"
#include "search/search.h"
#include "search/searcher.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"

namespace {

// Aspiration windows: from ASPIRATION_DEPTH on, an iteration first searches
// ASPIRATION_WINDOW around the last score; each failure widens the window by
// half of itself plus ASPIRATION_GROWTH.
constexpr int ASPIRATION_DEPTH = 4;
constexpr int ASPIRATION_WINDOW = 5;
constexpr int ASPIRATION_GROWTH_DIVISOR = 2;
constexpr int ASPIRATION_GROWTH = 2;

// The depth of the search that gives a single legal move its score.
constexpr int ONLY_MOVE_DEPTH = 4;

}  // namespace

void prepareSearch(Searcher& s, const SearchLimits& handed) {
  s.selDepth = 0;
  s.bestPvLength = 0;
  s.nodes.store(0, std::memory_order_relaxed);
  s.tbHits.store(0, std::memory_order_relaxed);
  s.checkCounter = STOP_CHECK_INTERVAL - 1;
  s.limits = handed;
  // A helper searches until the main search ends it.
  if (!s.isMain) {
    s.limits.infinite = true;
    s.limits.depthLimit = 0;
    s.limits.nodeLimit = 0;
  }
  s.limits.lastScore = 0;
  s.lastReport = 0;
  std::memset(s.pv, 0, sizeof s.pv);
}

bool answerAtOnce(Searcher& s, const SearchLimits& handed, SearchAnswer& answer) {
  int legalCount = 0;
  Move legal = MOVE_NONE;
  std::string comment;
  answer.best = MOVE_NONE;
  answer.ponder = MOVE_NONE;
  if (gameResult(s.position, answer.gameResult, comment, legalCount, legal)) {
    answer.gameResult += " " + comment;
    answer.best = legal;
    answer.nodes = 0;
    return true;
  }
  answer.gameResult.clear();
  // With searchmoves the answer so far is the first of them that is legal.
  answer.best = legal;
  for (uint32_t i = handed.searchMoveCount; i > 0; --i) answer.best = handed.searchMoves[i - 1];
  if (legalCount == 1 && !handed.infinite && handed.moveTime == 0) {
    // The GUI still gets one line with a score, and the answer a ponder
    // move, from a shallow search of the move.
    if (!(s.flags.load(std::memory_order_relaxed) & FLAG_SILENT)) {
      for (s.rootDepth = 1; s.rootDepth <= ONLY_MOVE_DEPTH; ++s.rootDepth) {
        const int score = search(s, -MATE_SCORE, MATE_SCORE, s.rootDepth, 0, false, true, MOVE_NONE);
        if (searchEnding(s)) break;
        if (s.rootDepth == ONLY_MOVE_DEPTH) {
          reportResult(s, s.rootDepth, score, "", s.pv[0], s.pvLength[0], legal);
          if (s.pvLength[0] >= 2) answer.ponder = s.pv[0][1];
        }
      }
    }
    answer.nodes = 1;
    return true;
  }
  Move tableMove = probeRootTablebase(s);
  if (tableMove != MOVE_NONE && rootMayTry(handed, tableMove)) {
    answer.best = tableMove;
    answer.nodes = 1;
    return true;
  }
  return false;
}

Move probeRootTablebase(Searcher& s) {
  const Position& pos = s.position;
  int largest = tbLargest();
  if (largest == 0) return MOVE_NONE;
  if (popcount(pos.colourBB[WHITE] | pos.colourBB[BLACK]) > largest) return MOVE_NONE;
  if (canCastle(pos, pos.stm, 0) || canCastle(pos, pos.stm, 1)) return MOVE_NONE;

  Move m = tbProbeRoot(pos);
  if (m == MOVE_NONE) return MOVE_NONE;

  // The prober's move must be one the engine would generate itself.
  MoveList list;
  list.count = 0;
  if (isSquareAttacked(pos, pos.kingSq[pos.stm], pos.stm ^ 1))
    generateEvasions(pos, list);
  else
    generateAll(pos, list);
  for (uint64_t i = 0; i < list.count; ++i)
    if (list.entries[i].move == m) return m;
  return MOVE_NONE;
}

void think(Searcher& s, SearchAnswer& answer) {
  // The skill level caps the iteration depth.
  int cap = s.skillLevel == MAX_SKILL_LEVEL ? MAX_PLY : MAX_PLY * s.skillLevel / MAX_SKILL_LEVEL;

  int lastScore = 0;
  // The last finished iteration, shown again when a stop cuts the next one.
  int shownDepth = 0;
  int shownScore = 0;
  int shownLength = 0;
  Move shownPv[MAX_PLY];
  // The score of the search call that gave the answer's move.
  int bestScore = 0;

  // Iterative deepening with aspiration windows
  for (s.rootDepth = 1; s.rootDepth < cap; ++s.rootDepth) {
    int delta = s.rootDepth < ASPIRATION_DEPTH ? MATE_SCORE : ASPIRATION_WINDOW;
    int alpha = std::max(lastScore - delta, -MATE_SCORE);
    int beta = std::min(lastScore + delta, MATE_SCORE);
    while (true) {
      lastScore = search(s, alpha, beta, s.rootDepth, 0, false, true, MOVE_NONE);
      if (searchEnding(s)) break;

      // Every finished call, fail-high and fail-low ones included, gives the
      // best move of its variation.
      s.bestPvLength = s.pvLength[0];
      std::memcpy(s.bestPv, s.pv[0], sizeof(Move) * size_t(s.bestPvLength));
      if (s.bestPvLength != 0 && s.bestPv[0] != MOVE_NONE) {
        answer.best = s.bestPv[0];
        answer.ponder = s.bestPvLength >= 2 ? s.bestPv[1] : MOVE_NONE;
        bestScore = lastScore;
      }

      int widened = delta + delta / ASPIRATION_GROWTH_DIVISOR + ASPIRATION_GROWTH;
      if (lastScore <= alpha) {
        if (s.isMain) reportResult(s, s.rootDepth, lastScore, " upperbound", s.pv[0], s.pvLength[0], answer.best);
        beta = (alpha + beta) / 2;
        alpha = std::max(lastScore - widened, -MATE_SCORE);
      } else if (lastScore >= beta) {
        if (s.isMain) reportResult(s, s.rootDepth, lastScore, " lowerbound", s.pv[0], s.pvLength[0], answer.best);
        beta = std::min(lastScore + widened, MATE_SCORE);
      } else {
        break;
      }
      delta = widened;
      if (delta > MATE_SCORE) break;
    }
    if (searchEnding(s)) {
      // The answer's move from the last line: the last finished iteration,
      // or the fail-high of the cut one that found a better move.
      if (s.isMain && shownDepth > 0 && shownPv[0] == answer.best)
        reportResult(s, shownDepth, shownScore, "", shownPv, shownLength, answer.best);
      else if (s.isMain && shownDepth > 0)
        reportResult(s, s.rootDepth, bestScore, " lowerbound", s.bestPv, s.bestPvLength, answer.best);
      break;
    }

    if (s.isMain) {
      applyScoreDrop(s, lastScore);
      reportResult(s, s.rootDepth, lastScore, "", s.pv[0], s.pvLength[0], answer.best);
      shownDepth = s.rootDepth;
      shownScore = lastScore;
      shownLength = std::max(s.pvLength[0], 1);
      if (s.pvLength[0] > 0)
        std::memcpy(shownPv, s.pv[0], sizeof(Move) * size_t(s.pvLength[0]));
      else
        shownPv[0] = answer.best;
    }
    if (iterationShouldStop(s)) break;
  }
  answer.nodes = s.nodes.load(std::memory_order_relaxed);
}

Move ponderFromTable(Searcher& s, Move best) {
  Position& pos = s.position;
  if (best == MOVE_NONE || !makeMove(pos, best)) return MOVE_NONE;
  TTHit hit;
  Move reply = MOVE_NONE;
  // The table's move must be a legal move of the position after best.
  if (probe(fullKey(pos), 0, hit) && hit.move != MOVE_NONE && parseMove(moveToUci(hit.move), pos) == hit.move)
    reply = hit.move;
  unmakeMove(pos);
  return reply;
}
