#include "search/think.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/bitops.h"
#include "board/gameresult.h"
#include "board/movegen.h"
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

// The moves the engine generates at the root, legal or not.
void generateRoot(const Position& pos, MoveList& list) {
  list.count = 0;
  if (inCheck(pos))
    generateEvasions(pos, list);
  else
    generateAll(pos, list);
}

bool listed(const MoveList& list, Move m) {
  for (uint64_t i = 0; i < list.count; ++i)
    if (list.entries[i].move == m) return true;
  return false;
}

// The legal root moves the line being searched may try, counted up to
// limit; first is the first of them in generation order.
int rootMoves(Searcher& s, int limit, Move& first) {
  Position& pos = s.position;
  MoveList list;
  generateRoot(pos, list);
  int count = 0;
  for (uint64_t i = 0; i < list.count && count < limit; ++i) {
    const Move m = list.entries[i].move;
    if (!rootMaySearch(s, m) || !makeMove(pos, m)) continue;
    unmakeMove(pos);
    if (count++ == 0) first = m;
  }
  return count;
}

// Whether the loaded tables may know the root: no more pieces than they
// cover and the probe limit allows, and no castling right for the side to
// move.
bool tablesMayCoverRoot(const Searcher& s) {
  const Position& pos = s.position;
  const int largest = std::min(tbLargest(), int(s.tbProbeLimit));
  if (largest == 0) return false;
  if (popcount(pos.colourBB[WHITE] | pos.colourBB[BLACK]) > largest) return false;
  return !canCastle(pos, pos.stm, 0) && !canCastle(pos, pos.stm, 1);
}

}  // namespace

Move probeRootTablebase(Searcher& s) {
  const Position& pos = s.position;
  if (!tablesMayCoverRoot(s)) return MOVE_NONE;
  TableRootMove judged[MAX_MOVES];
  const int count = tbRootMoves(pos, judged);
  if (count == 0) return MOVE_NONE;
  // The prober's moves must be moves the engine would generate itself.
  MoveList list;
  generateRoot(pos, list);
  SearchLimits& l = s.limits;
  int allowed = 0;
  for (int i = 0; i < count; ++i)
    if (listed(list, judged[i].move) && rootMayTry(l, judged[i].move)) s.tableMoves[allowed++] = judged[i];
  std::stable_sort(s.tableMoves, s.tableMoves + allowed,
                   [](const TableRootMove& a, const TableRootMove& b) { return a.result > b.result; });
  if (allowed == 0 || s.tableMoves[0].result != judged[0].result) return MOVE_NONE;
  s.tableMoveCount = allowed;
  if (s.multiPv == 1) {
    uint32_t kept = 0;
    for (; kept < uint32_t(allowed) && s.tableMoves[kept].result == judged[0].result; ++kept)
      l.searchMoves[kept] = s.tableMoves[kept].move;
    l.searchMoveCount = kept;
  }
  return s.tableMoves[0].move == judged[0].move ? judged[0].move : MOVE_NONE;
}

namespace {

// The tables' reply to their move m, when they know the position after it.
Move tableReply(Searcher& s, Move m) {
  Position& pos = s.position;
  if (!makeMove(pos, m)) return MOVE_NONE;
  Move reply = MOVE_NONE;
  if (tablesMayCoverRoot(s)) {
    const Move found = tbProbeRoot(pos);
    MoveList list;
    generateRoot(pos, list);
    if (found != MOVE_NONE && listed(list, found)) reply = found;
  }
  unmakeMove(pos);
  return reply;
}

// A failed aspiration search, shown when the GUI asked for one line: several
// lines would show each bound as a line of its own. The variation is the
// line's move and, while that move is the last iteration's, the rest of that
// iteration's variation; a new move brings the variation the search found
// for it. At a root the tables know, the lines show the tables' score, which
// no bound changes.
void reportBound(Searcher& s, int score, const char* bound, const RootLine& line, int shownDepth) {
  if (s.tableMoveCount > 0) return;
  const RootLine& shown = s.shownLines[0];
  const RootLine& pv = shownDepth > 0 && shown.moves[0] == line.moves[0] ? shown : line;
  reportFailedAspiration(s, s.rootDepth, score, bound, pv.moves, pv.length, line.moves[0], 0);
}

// Several lines: the answer plays the first, best score first.
void answerWithFirstLine(Searcher& s, SearchAnswer& answer) {
  s.bestPvLength = s.lines[0].length;
  std::memcpy(s.bestPv, s.lines[0].moves, sizeof(Move) * size_t(s.bestPvLength));
  answer.best = s.bestPv[0];
  answer.ponder = s.bestPvLength >= 2 ? s.bestPv[1] : MOVE_NONE;
}

// What think carries from one iteration to the next, for its parts.
struct ThinkState {
  int lineCount = 1;      // the lines an iteration searches (MultiPV)
  bool numbered = false;  // the lines carry their number: the GUI asked for several
  // The last finished iteration, shown again when a stop cuts the next one.
  int shownDepth = 0;
  // One line: the score of the search call that gave the answer's move.
  int bestScore = 0;
};

// One line of an iteration: aspiration windows around the score the line
// had in the iteration before, widened until the score falls inside. Returns
// the score, which means nothing once the search is ending.
int searchLine(Searcher& s, RootLine& line, ThinkState& t, SearchAnswer& answer) {
  const int centre = t.shownDepth > 0 ? s.shownLines[s.pvLine].score : 0;
  int delta = s.rootDepth < ASPIRATION_DEPTH ? MATE_SCORE : ASPIRATION_WINDOW;
  int alpha = std::max(centre - delta, -MATE_SCORE);
  int beta = std::min(centre + delta, MATE_SCORE);
  int score;
  while (true) {
    score = search(s, alpha, beta, s.rootDepth, 0, AFTER_MOVE, AT_ROOT, MOVE_NONE);
    if (searchEnding(s)) break;

    // Every finished call, fail-high and fail-low ones included, gives the
    // best move of its variation; with one line the answer follows it.
    const bool found = s.pvLength[0] != 0 && s.pv[0][0] != MOVE_NONE;
    if (found) {
      line.length = s.pvLength[0];
      std::memcpy(line.moves, s.pv[0], sizeof(Move) * size_t(line.length));
    }
    if (!t.numbered) {
      s.bestPvLength = s.pvLength[0];
      std::memcpy(s.bestPv, s.pv[0], sizeof(Move) * size_t(s.bestPvLength));
      if (found) {
        answer.best = s.bestPv[0];
        answer.ponder = s.bestPvLength >= 2 ? s.bestPv[1] : MOVE_NONE;
        t.bestScore = score;
      }
    }

    int widened = delta + delta / ASPIRATION_GROWTH_DIVISOR + ASPIRATION_GROWTH;
    if (score <= alpha) {
      if (s.isMain && !t.numbered) reportBound(s, score, " upperbound", line, t.shownDepth);
      beta = (alpha + beta) / 2;
      alpha = std::max(score - widened, -MATE_SCORE);
    } else if (score >= beta) {
      if (s.isMain && !t.numbered) reportBound(s, score, " lowerbound", line, t.shownDepth);
      beta = std::min(score + widened, MATE_SCORE);
    } else {
      break;
    }
    delta = widened;
    if (delta > MATE_SCORE) break;
  }
  return score;
}

// The line just finished takes its place among the iteration's finished
// lines, which stay in score order, best first; a tie keeps the order of the
// search. At a root the tables know, the lines of one result stay together,
// in the order of the results (rootMaySearch), and only among those lines
// does the score order them.
void placeLine(Searcher& s, int score) {
  s.lines[s.pvLine].score = score;
  int first = 0;
  if (s.tableMoveCount > 0)
    for (first = s.pvLine; first > 0 && s.tableMoves[first - 1].result == s.tableMoves[s.pvLine].result;) --first;
  RootLine* at = std::upper_bound(s.lines + first, s.lines + s.pvLine, score,
                                  [](int value, const RootLine& l) { return value > l.score; });
  std::rotate(at, s.lines + s.pvLine, s.lines + s.pvLine + 1);
}

// A stop or a limit cut the iteration: the last lines show the answer's
// move. One line asked for: the last finished iteration, or the fail-high
// of the cut one that found a better move. Several: the lines as they stand,
// the cut iteration's finished ones first, and the answer plays the first.
void endCutIteration(Searcher& s, const ThinkState& t, SearchAnswer& answer) {
  if (t.numbered) {
    if (s.pvLine > 0) answerWithFirstLine(s, answer);
    if (s.isMain) reportLines(s, s.pvLine, t.lineCount, t.shownDepth);
  } else if (s.isMain && t.shownDepth > 0 && s.shownLines[0].moves[0] == answer.best) {
    const RootLine& shown = s.shownLines[0];
    reportResult(s, t.shownDepth, shown.score, "", shown.moves, shown.length, shown.moves[0], 0);
  } else if (s.isMain && t.shownDepth > 0) {
    reportResult(s, s.rootDepth, t.bestScore, " lowerbound", s.bestPv, s.bestPvLength, answer.best, 0);
  }
}

}  // namespace

void prepareSearch(Searcher& s, const SearchLimits& handed) {
  s.selDepth = 0;
  s.bestPvLength = 0;
  s.nodes.store(0, std::memory_order_relaxed);
  s.tbHits.store(0, std::memory_order_relaxed);
  // The idle helpers count from 0 too, before they wake: the main search
  // adds their counts up, also in an answer that wakes none of them.
  for (uint32_t i = 0; i < s.helperCount; ++i) {
    s.helpers[i].nodes.store(0, std::memory_order_relaxed);
    s.helpers[i].tbHits.store(0, std::memory_order_relaxed);
  }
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
  s.tableMoveCount = 0;
  s.tableAnswer = MOVE_NONE;
  std::memset(s.pv, 0, sizeof s.pv);
}

bool answerAtOnce(Searcher& s, const SearchLimits& handed, SearchAnswer& answer) {
  int legalCount = 0;
  Move legal = MOVE_NONE;
  std::string comment;
  answer.best = MOVE_NONE;
  answer.ponder = MOVE_NONE;
  // Only checkmate and stalemate end the game here. A claimable draw
  // (repetition, fifty moves) goes on until a claim, and a dead position
  // still has moves to play: both are searched like any other.
  if (gameResult(s.position, answer.gameResult, comment, legalCount, legal) && legalCount == 0) {
    answer.gameResult += " " + comment;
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
    if (!searchSilent(s)) {
      for (s.rootDepth = 1; s.rootDepth <= ONLY_MOVE_DEPTH; ++s.rootDepth) {
        const int score = search(s, -MATE_SCORE, MATE_SCORE, s.rootDepth, 0, AFTER_MOVE, AT_ROOT, MOVE_NONE);
        releaseEnding(s);
        if (searchEnding(s)) break;
        if (s.rootDepth == ONLY_MOVE_DEPTH) {
          reportResult(s, s.rootDepth, score, "", s.pv[0], s.pvLength[0], legal, s.multiPv > 1 ? 1 : 0);
          if (s.pvLength[0] >= 2) answer.ponder = s.pv[0][1];
        }
      }
    }
    answer.nodes = 1;
    return true;
  }
  // A root the tables know: one line answers with their move at once,
  // unless the answer waits for stop or ponderhit; then the search shows
  // the lines of the moves that keep their result until then.
  const Move tableMove = probeRootTablebase(s);
  if (s.multiPv == 1 && tableMove != MOVE_NONE) {
    s.tableAnswer = tableMove;
    if (!answerWaits(s)) {
      answerFromTables(s, 1, answer);
      answer.nodes = 1;
      return true;
    }
  }
  if (s.tableMoveCount > 0) answer.best = s.tableMoves[0].move;
  return false;
}

void answerFromTables(Searcher& s, int depth, SearchAnswer& answer) {
  answer.best = s.tableAnswer;
  answer.ponder = tableReply(s, answer.best);
  // The line counts the root and its probe beside what a search counted.
  s.nodes.store(std::max<uint64_t>(s.nodes.load(std::memory_order_relaxed), 1), std::memory_order_relaxed);
  s.tbHits.store(s.tbHits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  const Move pv[2] = {answer.best, answer.ponder};
  const int length = answer.ponder != MOVE_NONE ? 2 : 1;
  s.selDepth = std::max(s.selDepth, length);
  reportResult(s, depth, tableScore(s.tableMoves[0].result), "", pv, length, answer.best, 0);
}

void think(Searcher& s, SearchAnswer& answer) {
  // The skill level caps the iteration depth, unless the strength limit's
  // node budget sets the strength instead.
  // The cap lets at least the first iteration run, which gives the answer.
  const bool fullDepth = s.skillLevel == MAX_SKILL_LEVEL || s.limits.strengthNodes != 0;
  int cap = fullDepth ? MAX_PLY : std::max(MAX_PLY * s.skillLevel / MAX_SKILL_LEVEL, 2);

  // MultiPV never asks for more lines than the root has moves to search;
  // the lines carry their number whenever the GUI asked for more than one.
  s.pvLine = 0;
  Move first = answer.best;
  ThinkState t;
  const int allowed = s.tableMoveCount > 0 ? std::min(s.tableMoveCount, s.multiPv) : rootMoves(s, s.multiPv, first);
  t.lineCount = s.multiPv > 1 ? std::max(allowed, 1) : 1;
  t.numbered = s.multiPv > 1;
  s.lines[0].length = 1;
  s.lines[0].moves[0] = first;

  // Iterative deepening; each line of an iteration has its own aspiration
  // window around the score the line had in the iteration before.
  for (s.rootDepth = 1; s.rootDepth < cap; ++s.rootDepth) {
    for (s.pvLine = 0; s.pvLine < t.lineCount; ++s.pvLine) {
      RootLine& line = s.lines[s.pvLine];
      if (s.pvLine > 0) {
        line.length = 1;
        rootMoves(s, 1, line.moves[0]);
      }
      const int score = searchLine(s, line, t, answer);
      if (searchEnding(s)) break;
      placeLine(s, score);
      if (s.isMain && s.pvLine + 1 < t.lineCount) reportLinesSoFar(s, s.pvLine + 1, t.lineCount, t.shownDepth);
    }

    // Cut: a line did not finish. A stop that comes once the last line has
    // finished leaves a whole iteration, shown as such; the next one ends
    // at its first node.
    if (s.pvLine < t.lineCount) {
      endCutIteration(s, t, answer);
      break;
    }

    if (t.numbered) answerWithFirstLine(s, answer);
    std::memcpy(s.shownLines, s.lines, sizeof(RootLine) * size_t(t.lineCount));
    t.shownDepth = s.rootDepth;

    if (s.isMain) {
      for (int i = 0; i < t.lineCount; ++i) {
        const RootLine& l = s.lines[i];
        reportResult(s, s.rootDepth, l.score, "", l.moves, l.length, l.moves[0], t.numbered ? i + 1 : 0);
      }
    }
    if (iterationShouldStop(s, s.lines[0].score)) break;
  }
  s.pvLine = 0;
  answer.nodes = s.nodes.load(std::memory_order_relaxed);
}

Move ponderFromTable(Searcher& s, Move best) {
  Position& pos = s.position;
  if (best == MOVE_NONE || !makeMove(pos, best)) return MOVE_NONE;
  TTHit hit;
  Move reply = MOVE_NONE;
  // The table's move must be a legal move of the position after best.
  MoveList list;
  generateRoot(pos, list);
  if (probe(fullKey(pos), 0, hit) && hit.move != MOVE_NONE && listed(list, hit.move) && makeMove(pos, hit.move)) {
    unmakeMove(pos);
    reply = hit.move;
  }
  unmakeMove(pos);
  return reply;
}
