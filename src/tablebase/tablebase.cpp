#include "tablebase/tablebase.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include <tbprobe.h>

#include "board/bitops.h"
#include "board/platform.h"

namespace {

// The prober keeps shared decoding state and is not safe for concurrent
// calls, so every call into it goes through this lock.
std::mutex ProbeLock;

// The piece count the engine treats as loaded. It is kept here rather than
// read from the prober because an empty path leaves the prober's own count
// at the old tables; 0 here means no probe is made at all.
std::atomic<int> LoadedLargest{0};

// The probe record: the engine's bit order, which the prober reads as the
// board mirrored left to right (its square k is the engine's 63 - k).
struct ProbeRecord {
  Bitboard white;
  Bitboard black;
  Bitboard kings;
  Bitboard queens;
  Bitboard rooks;
  Bitboard bishops;
  Bitboard knights;
  Bitboard pawns;
  unsigned ep;
  bool whiteToMove;
};

Bitboard bothColours(const Position& pos, Piece type) {
  return pos.pieceBB[type | WHITE] | pos.pieceBB[type | BLACK];
}

ProbeRecord makeRecord(const Position& pos, bool withEp) {
  ProbeRecord r;
  r.white = pos.colourBB[WHITE];
  r.black = pos.colourBB[BLACK];
  r.kings = bothColours(pos, KING);
  r.queens = bothColours(pos, QUEEN);
  r.rooks = bothColours(pos, ROOK);
  r.bishops = bothColours(pos, BISHOP);
  r.knights = bothColours(pos, KNIGHT);
  r.pawns = bothColours(pos, PAWN);
  r.ep = (withEp && pos.epSquare != NO_SQUARE) ? unsigned(63 - pos.epSquare) : 0;
  r.whiteToMove = pos.stm == WHITE;
  return r;
}

bool covered(const Position& pos) {
  int largest = LoadedLargest.load(std::memory_order_relaxed);
  return largest > 0 && popcount(pos.colourBB[WHITE] | pos.colourBB[BLACK]) <= largest;
}

}  // namespace

void tbInit(const std::string& path) {
  std::lock_guard<std::mutex> guard(ProbeLock);
  LoadedLargest.store(0, std::memory_order_relaxed);
  if (path.empty() || path == "<empty>") return;
  // A new path replaces whatever an earlier call loaded.
  bool ok = tb_init(path.c_str());
  int largest = ok ? int(TB_LARGEST) : 0;
  LoadedLargest.store(largest, std::memory_order_relaxed);
  if (largest == 0) printLine("info string no Syzygy tables found in " + path);
}

int tbLargest() { return LoadedLargest.load(std::memory_order_relaxed); }

int tbProbeWdl(const Position& pos) {
  if (!covered(pos)) return TB_FAILED;
  ProbeRecord r = makeRecord(pos, true);
  unsigned result;
  {
    std::lock_guard<std::mutex> guard(ProbeLock);
    result = tb_probe_wdl(r.white, r.black, r.kings, r.queens, r.rooks, r.bishops, r.knights, r.pawns, 0, 0, r.ep,
                          r.whiteToMove);
  }
  if (result == TB_RESULT_FAILED || result > TB_WIN) return TB_FAILED;
  return int(result) - TB_DRAW;
}

Move tbProbeRoot(const Position& pos) {
  if (!covered(pos)) return MOVE_NONE;
  // The root record carries the real fifty-move counter, held to the 8 bits
  // the record has, and no en-passant square, so an en-passant capture
  // cannot come back.
  ProbeRecord r = makeRecord(pos, false);
  unsigned rule50 = unsigned(std::clamp(pos.fifty, 0, 255));
  unsigned result;
  {
    std::lock_guard<std::mutex> guard(ProbeLock);
    result = tb_probe_root(r.white, r.black, r.kings, r.queens, r.rooks, r.bishops, r.knights, r.pawns, rule50, 0, 0,
                           r.whiteToMove, nullptr);
  }
  if (result == TB_RESULT_FAILED || result == TB_RESULT_CHECKMATE || result == TB_RESULT_STALEMATE) return MOVE_NONE;

  static constexpr Piece PromotionType[5] = {NO_PIECE, QUEEN, ROOK, BISHOP, KNIGHT};
  unsigned promotes = TB_GET_PROMOTES(result);
  if (promotes > TB_PROMOTES_KNIGHT) return MOVE_NONE;
  Square from = 63 - Square(TB_GET_FROM(result));
  Square to = 63 - Square(TB_GET_TO(result));
  Piece promotion = promotes ? (PromotionType[promotes] | pos.stm) : NO_PIECE;
  return makeMoveWord(from, to, promotion, pos.board[to], pos.board[from]);
}
