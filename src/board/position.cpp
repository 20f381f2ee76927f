#include "board/position.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "board/attacks.h"
#include "board/bitops.h"
#include "board/platform.h"
#include "board/tokens.h"
#include "board/zobrist.h"

ScorePair Psq[PIECE_CODES][64];

const uint8_t CastlingMask[64] = {
    223, 255, 255, 255, 207, 255, 255, 239,  //
    255, 255, 255, 255, 255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255,  //
    255, 255, 255, 255, 255, 255, 255, 255,  //
    253, 255, 255, 255, 252, 255, 255, 254,
};

namespace {

// The FEN fifty-move counter is capped so that counting on from it can never
// overflow; every value from 100 up means the same to the rules.
constexpr int32_t MAX_FEN_FIFTY = 1000000000;

inline void addPiece(Position& pos, Square s, Piece code) {
  Bitboard b = squareBit(s);
  pos.pieceBB[code] |= b;
  pos.colourBB[code & 1] |= b;
  pos.board[s] = uint8_t(code);
  pos.key ^= ZobristPiece[s][code];
  pos.pawnKey ^= ZobristPawn[s][code];
  pos.matUnits[code & 1] += MaterialUnits[code];
  pos.count[code] += 1;
  pos.psqMid += Psq[code][s].mid;
  pos.psqEnd += Psq[code][s].end;
}

inline void takePiece(Position& pos, Square s) {
  Piece code = pos.board[s];
  Bitboard b = squareBit(s);
  pos.pieceBB[code] ^= b;
  pos.colourBB[code & 1] ^= b;
  pos.board[s] = 0;
  pos.key ^= ZobristPiece[s][code];
  pos.pawnKey ^= ZobristPawn[s][code];
  pos.matUnits[code & 1] -= MaterialUnits[code];
  pos.count[code] -= 1;
  pos.psqMid -= Psq[code][s].mid;
  pos.psqEnd -= Psq[code][s].end;
}

Piece pieceOfLetter(char c) {
  switch (c) {
    case 'P': return PAWN | WHITE;
    case 'N': return KNIGHT | WHITE;
    case 'B': return BISHOP | WHITE;
    case 'R': return ROOK | WHITE;
    case 'Q': return QUEEN | WHITE;
    case 'K': return KING | WHITE;
    case 'p': return PAWN | BLACK;
    case 'n': return KNIGHT | BLACK;
    case 'b': return BISHOP | BLACK;
    case 'r': return ROOK | BLACK;
    case 'q': return QUEEN | BLACK;
    case 'k': return KING | BLACK;
    default: return NO_PIECE;
  }
}

// A FEN read and checked before anything is written to the Position, so a
// bad text leaves the Position as it was.
struct FenState {
  uint8_t board[64];
  uint8_t castling;
  uint8_t castlingRook[2][2];
  uint8_t epSquare;
  uint8_t stm;
  int32_t fifty;
};

// Why a FEN is refused: its text, or a castling file letter that names no
// rook or a rook on the king's own side of another right.
enum class FenFault { NONE, TEXT, NO_ROOK, KING_OUTSIDE };

// Attack test on a bare placement, used to reject FENs whose side not to move
// stands in check.
bool placementAttacks(const uint8_t* board, Square s, Color by) {
  Bitboard occupancy = 0;
  for (Square t = 0; t < 64; ++t)
    if (board[t]) occupancy |= squareBit(t);
  auto has = [&](Bitboard set, Piece type) {
    while (set) {
      Square t = popLsb(set);
      if (board[t] == (type | by)) return true;
    }
    return false;
  };
  if (has(PawnAttacks[s][by ^ 1], PAWN) || has(KnightAttacks[s], KNIGHT) || has(KingAttacks[s], KING)) return true;
  Bitboard diagonal = bishopAttacksSlow(s, occupancy), straight = rookAttacksSlow(s, occupancy);
  return has(diagonal, BISHOP) || has(diagonal, QUEEN) || has(straight, ROOK) || has(straight, QUEEN);
}

// Eight ranks from the eighth down, each adding up to exactly eight files,
// with one slash between ranks.
bool readPlacement(const std::string& field, FenState& st) {
  int row = 0, file = 0;
  for (char c : field) {
    if (c == '/') {
      if (file != 8 || ++row > 7) return false;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8) return false;
    } else {
      Piece code = pieceOfLetter(c);
      if (code == NO_PIECE || file >= 8) return false;
      st.board[row * 8 + file++] = uint8_t(code);
    }
  }
  return row == 7 && file == 8;
}

// The square of the colour's king on its first rank, or NO_SQUARE.
Square kingOnFirstRank(const uint8_t* board, Color c) {
  for (int file = 0; file < 8; ++file)
    if (board[ownView(A1, c) + file] == (KING | c)) return ownView(A1, c) + file;
  return NO_SQUARE;
}

// The outermost rook of the colour on its first rank on one side of the
// king, or NO_SQUARE.
Square outermostRook(const uint8_t* board, Color c, Square king, int side) {
  const int step = side == 0 ? -1 : 1;
  for (Square s = ownView(side == 0 ? H1 : A1, c); s != king; s += step)
    if (board[s] == (ROOK | c)) return s;
  return NO_SQUARE;
}

// "-", or at most one letter for each right (see setFen). A letter K or Q
// whose king and rook are not on the first rank grants nothing; a file
// letter must name a rook of its colour on the first rank, on a file other
// than the king's.
FenFault readCastling(const std::string& field, FenState& st) {
  if (field == "-") return FenFault::NONE;
  const uint8_t* b = st.board;
  uint8_t seen = 0;
  for (char letter : field) {
    const bool white = (letter >= 'A' && letter <= 'H') || letter == 'K' || letter == 'Q';
    const bool black = (letter >= 'a' && letter <= 'h') || letter == 'k' || letter == 'q';
    if (!white && !black) return FenFault::TEXT;
    const Color c = white ? WHITE : BLACK;
    const char upper = white ? letter : char(letter - 'a' + 'A');
    const Square king = kingOnFirstRank(b, c);
    int side;
    Square rook = NO_SQUARE;
    if (upper == 'K' || upper == 'Q') {
      side = upper == 'K' ? 0 : 1;
      if (king != NO_SQUARE) rook = outermostRook(b, c, king, side);
      if (seen & CastlingRight[c][side]) return FenFault::TEXT;
    } else {
      rook = ownView(A1, c) + (upper - 'A');
      if (b[rook] != (ROOK | c)) return FenFault::NO_ROOK;
      if (king == NO_SQUARE || fileOf(king) == fileOf(rook)) return FenFault::KING_OUTSIDE;
      side = fileOf(rook) > fileOf(king) ? 0 : 1;
      if (seen & CastlingRight[c][side]) return FenFault::KING_OUTSIDE;
    }
    seen |= CastlingRight[c][side];
    if (rook == NO_SQUARE) continue;
    st.castling |= CastlingRight[c][side];
    st.castlingRook[c][side] = uint8_t(rook);
  }
  return FenFault::NONE;
}

FenFault readFen(const std::string& fen, FenState& st) {
  std::vector<std::string> fields = splitTokens(fen, ' ');
  if (fields.empty() || !readPlacement(fields[0], st)) return FenFault::TEXT;
  if (fields.size() > 1) {
    if (fields[1] == "w")
      st.stm = WHITE;
    else if (fields[1] == "b")
      st.stm = BLACK;
    else
      return FenFault::TEXT;
  }
  // A castling fault is told only for a text that is otherwise sound.
  const FenFault castlingFault = fields.size() > 2 ? readCastling(fields[2], st) : FenFault::NONE;
  if (castlingFault == FenFault::TEXT) return FenFault::TEXT;
  if (fields.size() > 3 && fields[3] != "-") {
    const std::string& ep = fields[3];
    if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] < '1' || ep[1] > '8') return FenFault::TEXT;
    st.epSquare = uint8_t((8 - (ep[1] - '0')) * 8 + (ep[0] - 'a'));
  }
  if (fields.size() > 4) {
    int32_t fifty = parseInt(fields[4]);
    st.fifty = fifty < 0 ? 0 : fifty > MAX_FEN_FIFTY ? MAX_FEN_FIFTY : fifty;
  }
  return castlingFault;
}

// Kings, pawn ranks, the en-passant square and the side not to move.
bool validFen(const FenState& st) {
  int kings[2] = {0, 0};
  Square kingSq[2] = {NO_SQUARE, NO_SQUARE};
  for (Square s = 0; s < 64; ++s) {
    Piece code = st.board[s];
    if (typeOf(code) == KING) {
      ++kings[code & 1];
      kingSq[code & 1] = s;
    }
    if (typeOf(code) == PAWN && (rowOf(s) == 0 || rowOf(s) == 7)) return false;
  }
  if (kings[WHITE] != 1 || kings[BLACK] != 1) return false;
  if (st.epSquare != NO_SQUARE) {
    // The side that just moved made a double step across the square: its pawn
    // stands beyond it, and the square and the pawn's origin are empty.
    Square ep = st.epSquare;
    int forward = st.stm == WHITE ? 8 : -8;  // from the ep square toward the pawn that moved
    Color mover = st.stm ^ 1;
    if (rowOf(ep) != (st.stm == WHITE ? 2 : 5)) return false;
    if (st.board[ep + forward] != (PAWN | mover) || st.board[ep] || st.board[ep - forward]) return false;
  }
  return !placementAttacks(st.board, kingSq[st.stm ^ 1], st.stm);
}

// The rooks, move words and square masks of the rights the FEN grants. The
// standard array keeps its fixed words, and its masks are CastlingMask.
void setCastlingGeometry(Position& pos, const FenState& st) {
  std::memset(pos.castlingMask, 255, sizeof(pos.castlingMask));
  for (Color c = WHITE; c <= BLACK; ++c) {
    for (int side = 0; side < 2; ++side) {
      const uint8_t right = CastlingRight[c][side];
      const Square king = pos.kingSq[c], rook = st.castlingRook[c][side];
      pos.castlingRook[c][side] = uint8_t(rook);
      pos.castlingMove[c][side] = MOVE_NONE;
      pos.castlingPath[c][side] = pos.castlingKingPath[c][side] = 0;
      if (!(st.castling & right)) continue;
      const Square kingTo = castledKingSquare(c, side), rookTo = castledRookSquare(c, side);
      pos.castlingKingPath[c][side] = Between[king][kingTo] | squareBit(kingTo);
      pos.castlingPath[c][side] = (pos.castlingKingPath[c][side] | Between[rook][rookTo] | squareBit(rookTo)) &
                                  ~(squareBit(king) | squareBit(rook));
      const bool standard = king == ownView(E1, c) && rook == ownView(side == 0 ? H1 : A1, c);
      pos.castlingMove[c][side] =
          standard ? (side == 0 ? CastleShortMove[c] : CastleLongMove[c]) : makeMoveWord(king, rook, 0, 0, KING | c);
      pos.castlingMask[king] &= uint8_t(~right);
      pos.castlingMask[rook] &= uint8_t(~right);
    }
  }
}

// Placement-only updates for taking moves back: keys and sums come back from
// the undo record.
inline void placeOnly(Position& pos, Square s, Piece code) {
  pos.pieceBB[code] |= squareBit(s);
  pos.colourBB[code & 1] |= squareBit(s);
  pos.board[s] = uint8_t(code);
  pos.matUnits[code & 1] += MaterialUnits[code];
  pos.count[code] += 1;
}

inline void moveOnly(Position& pos, Square from, Square to, Piece code) {
  Bitboard b = squareBit(from) | squareBit(to);
  pos.pieceBB[code] ^= b;
  pos.colourBB[code & 1] ^= b;
  pos.board[from] = 0;
  pos.board[to] = uint8_t(code);
}

inline void pushUndo(Position& pos, Move m) {
  UndoRecord& u = pos.undo[pos.undoCount++];
  u.castling = pos.castling;
  u.epSquare = pos.epSquare;
  u.fifty = pos.fifty;
  u.key = fullKey(pos);
  u.move = m;
  u.pawnKey = pos.pawnKey;
  u.pieceKey = pos.key;
  u.psqMid = pos.psqMid;
  u.psqEnd = pos.psqEnd;
}

// Sliders are found through their empty-board rays and the squares between,
// not through the slider tables.
inline bool attackedBy(const Position& pos, Square s, Color by) {
  const Bitboard* bb = pos.pieceBB;
  if (PawnAttacks[s][by ^ 1] & bb[PAWN | by]) return true;
  if (KnightAttacks[s] & bb[KNIGHT | by]) return true;
  if (KingAttacks[s] & bb[KING | by]) return true;
  Bitboard occupancy = pos.colourBB[WHITE] | pos.colourBB[BLACK];
  Bitboard sliders = BishopRays[s] & (bb[BISHOP | by] | bb[QUEEN | by]);
  while (sliders)
    if (!(Between[s][popLsb(sliders)] & occupancy)) return true;
  sliders = RookRays[s] & (bb[ROOK | by] | bb[QUEEN | by]);
  while (sliders)
    if (!(Between[s][popLsb(sliders)] & occupancy)) return true;
  return false;
}

// Promotion: the pawn that arrived on its last rank becomes the new piece.
[[gnu::noinline, gnu::cold]] void promote(Position& pos, Square to, Piece promotion) {
  takePiece(pos, to);
  addPiece(pos, to, promotion);
}

// Castling, after the common step has put the king on the move's target
// square (over its own rook when the king takes it): the king and the rook
// go to their castled squares.
[[gnu::noinline, gnu::cold]] void castle(Position& pos, Square movedTo, Color us, int side) {
  const Square rookFrom = pos.castlingRook[us][side];
  takePiece(pos, movedTo);
  if (movedTo == rookFrom) pos.board[rookFrom] = uint8_t(ROOK | us);
  takePiece(pos, rookFrom);
  addPiece(pos, castledRookSquare(us, side), ROOK | us);
  addPiece(pos, castledKingSquare(us, side), KING | us);
  pos.kingSq[us] = uint8_t(castledKingSquare(us, side));
}

// Taking a promotion back: the promoted piece leaves, the pawn returns.
[[gnu::noinline, gnu::cold]] void unpromote(Position& pos, Move m) {
  const Square from = moveFrom(m), to = moveTo(m);
  const Piece promotion = movePromotion(m), pawn = movePiece(m);
  const Color mover = pawn & 1;
  pos.pieceBB[promotion] ^= squareBit(to);
  pos.colourBB[mover] ^= squareBit(to);
  pos.board[to] = 0;
  pos.matUnits[mover] -= MaterialUnits[promotion];
  pos.count[promotion] -= 1;
  pos.count[pawn] += 1;
  pos.pieceBB[pawn] |= squareBit(from);
  pos.colourBB[mover] |= squareBit(from);
  pos.board[from] = uint8_t(pawn);
}

// Taking castling back, after the common step has moved the king from the
// move's target square to its origin: that step is undone, and the king and
// the rook leave their castled squares for their origins. Keys and sums come
// back from the undo record.
[[gnu::noinline, gnu::cold]] void uncastle(Position& pos, Square kingFrom, Square movedTo, Color mover, int side) {
  const Piece king = KING | mover, rook = ROOK | mover;
  const Square kingTo = castledKingSquare(mover, side), rookTo = castledRookSquare(mover, side);
  const Square rookFrom = pos.castlingRook[mover][side];
  // The common step toggled kingFrom and movedTo; leaving the castled squares
  // for the origins toggles kingTo, rookTo, kingFrom and rookFrom.
  pos.colourBB[mover] ^= squareBit(movedTo) ^ squareBit(kingTo) ^ squareBit(rookTo) ^ squareBit(rookFrom);
  pos.pieceBB[king] = squareBit(kingFrom);
  pos.pieceBB[rook] ^= squareBit(rookTo) ^ squareBit(rookFrom);
  pos.board[movedTo] = pos.board[kingTo] = pos.board[rookTo] = 0;
  pos.board[kingFrom] = uint8_t(king);
  pos.board[rookFrom] = uint8_t(rook);
}

}  // namespace

bool setFen(Position& pos, const std::string& fen, bool chess960) {
  FenState st{};
  std::memset(st.castlingRook, NO_SQUARE, sizeof(st.castlingRook));
  st.epSquare = NO_SQUARE;
  st.stm = WHITE;
  const FenFault fault = fen.size() < 5 ? FenFault::TEXT : readFen(fen, st);
  if (fault == FenFault::TEXT || !validFen(st)) {
    printLine("Invalid fen " + fen);
    return false;
  }
  if (fault != FenFault::NONE) {
    printLine("info string Invalid fen " + fen + ": the castling field " +
              (fault == FenFault::NO_ROOK ? "names no rook" : "has a king that is not between its rooks"));
    return false;
  }

  std::memset(pos.pieceBB, 0, sizeof(pos.pieceBB));
  std::memset(pos.colourBB, 0, sizeof(pos.colourBB));
  std::memset(pos.board, 0, sizeof(pos.board));
  std::memset(pos.count, 0, sizeof(pos.count));
  pos.matUnits[WHITE] = pos.matUnits[BLACK] = 0;
  pos.key = 0;
  pos.pawnKey = 1;
  pos.psqMid = pos.psqEnd = 0;
  for (Square s = 0; s < 64; ++s) {
    Piece code = st.board[s];
    if (!code) continue;
    addPiece(pos, s, code);
    if (typeOf(code) == KING) pos.kingSq[code & 1] = uint8_t(s);
  }
  pos.castling = st.castling;
  setCastlingGeometry(pos, st);
  pos.chess960 = chess960;
  pos.epSquare = st.epSquare;
  pos.fifty = st.fifty;
  pos.stm = st.stm;
  pos.undoCount = 0;
  return true;
}

void setStartPosition(Position& pos, bool chess960) { setFen(pos, START_FEN, chess960); }

uint64_t fullKey(const Position& pos) {
  return pos.key ^ ZobristSide[pos.stm] ^ ZobristEp[pos.epSquare] ^ ZobristCastling[pos.castling];
}

// The same key changes as makeMove makes, in the same cases.
uint64_t keyAfter(const Position& pos, Move m) {
  const Color us = pos.stm;
  const Square from = moveFrom(m), to = moveTo(m);
  const Piece piece = movePiece(m), captured = moveCaptured(m);
  uint64_t key = pos.key ^ ZobristPiece[from][piece] ^ ZobristPiece[to][piece];
  if (captured) key ^= ZobristPiece[to != pos.epSquare ? to : us == WHITE ? to + 8 : to - 8][captured];
  Square ep = NO_SQUARE;
  if (typeOf(piece) == PAWN) {
    if ((to ^ from) == 16)
      ep = (from + to) >> 1;
    else if (Piece promotion = movePromotion(m))
      key ^= ZobristPiece[to][piece] ^ ZobristPiece[to][promotion];
  } else if (typeOf(piece) == KING) {
    const int side = castlingSide(pos, m);
    if (side >= 0)
      key ^= ZobristPiece[to][piece] ^ ZobristPiece[castledKingSquare(us, side)][piece] ^
             ZobristPiece[pos.castlingRook[us][side]][ROOK | us] ^ ZobristPiece[castledRookSquare(us, side)][ROOK | us];
  }
  const uint8_t castling = pos.castling & pos.castlingMask[to] & pos.castlingMask[from];
  return key ^ ZobristSide[us ^ 1] ^ ZobristEp[ep] ^ ZobristCastling[castling];
}

bool isSquareAttacked(const Position& pos, Square s, Color by) { return attackedBy(pos, s, by); }

bool inCheck(const Position& pos) { return isSquareAttacked(pos, pos.kingSq[pos.stm], pos.stm ^ 1); }

// The common case is carried in locals and written once; promotions and
// castling take their own out-of-line steps. Pawn keys change only when a
// pawn moves or is captured (ZobristPawn is zero for every other code).
bool makeMove(Position& pos, Move m) {
  const Color us = pos.stm, them = us ^ 1;
  const Square from = moveFrom(m), to = moveTo(m);
  const Piece piece = movePiece(m), captured = moveCaptured(m);
  pushUndo(pos, m);

  uint64_t key = pos.key ^ ZobristPiece[from][piece] ^ ZobristPiece[to][piece];
  int32_t mid = pos.psqMid + Psq[piece][to].mid - Psq[piece][from].mid;
  int32_t end = pos.psqEnd + Psq[piece][to].end - Psq[piece][from].end;
  int32_t fifty = pos.fifty + 1;
  const Bitboard fromTo = squareBit(from) | squareBit(to);
  pos.pieceBB[piece] ^= fromTo;
  pos.colourBB[us] ^= fromTo;
  pos.board[from] = 0;

  if (captured) {
    fifty = 0;
    Square at = to;
    if (to == pos.epSquare) {
      at = us == WHITE ? to + 8 : to - 8;
      pos.board[at] = 0;
    }
    key ^= ZobristPiece[at][captured];
    mid -= Psq[captured][at].mid;
    end -= Psq[captured][at].end;
    pos.pieceBB[captured] ^= squareBit(at);
    pos.colourBB[them] ^= squareBit(at);
    pos.count[captured] -= 1;
    pos.matUnits[them] -= MaterialUnits[captured];
    if (typeOf(captured) == PAWN) pos.pawnKey ^= ZobristPawn[at][captured];
  }
  pos.board[to] = uint8_t(piece);
  pos.key = key;
  pos.psqMid = mid;
  pos.psqEnd = end;
  pos.epSquare = NO_SQUARE;

  if (typeOf(piece) == PAWN) {
    fifty = 0;
    pos.pawnKey ^= ZobristPawn[from][piece] ^ ZobristPawn[to][piece];
    if ((to ^ from) == 16)
      pos.epSquare = uint8_t((from + to) >> 1);
    else if (Piece promotion = movePromotion(m))
      promote(pos, to, promotion);
  } else if (typeOf(piece) == KING) {
    pos.kingSq[us] = uint8_t(to);
    const int side = castlingSide(pos, m);
    if (side >= 0) castle(pos, to, us, side);
  }

  pos.fifty = fifty;
  pos.castling &= pos.castlingMask[to] & pos.castlingMask[from];
  pos.stm = uint8_t(them);

  if (attackedBy(pos, pos.kingSq[us], them)) {
    unmakeMove(pos);
    return false;
  }
  return true;
}

void unmakeMove(Position& pos) {
  if (pos.undoCount == 0) return;
  const UndoRecord& u = pos.undo[--pos.undoCount];
  const Move m = u.move;
  const Color mover = pos.stm ^ 1;
  pos.castling = u.castling;
  pos.epSquare = u.epSquare;
  pos.fifty = u.fifty;
  pos.key = u.pieceKey;
  pos.pawnKey = u.pawnKey;
  pos.psqMid = u.psqMid;
  pos.psqEnd = u.psqEnd;
  pos.stm = uint8_t(mover);

  const Square from = moveFrom(m), to = moveTo(m);
  const Piece piece = movePiece(m);
  if (movePromotion(m))
    unpromote(pos, m);
  else
    moveOnly(pos, to, from, piece);
  if (Piece captured = moveCaptured(m))
    placeOnly(pos, to != pos.epSquare ? to : mover == WHITE ? to + 8 : to - 8, captured);
  if (typeOf(piece) == KING) {
    pos.kingSq[mover] = uint8_t(from);
    const int side = castlingSide(pos, m);
    if (side >= 0) uncastle(pos, from, to, mover, side);
  }
}

void makeNullMove(Position& pos) {
  pushUndo(pos, MOVE_NONE);
  pos.epSquare = NO_SQUARE;
  pos.stm ^= 1;
}

void unmakeNullMove(Position& pos) {
  const UndoRecord& u = pos.undo[--pos.undoCount];
  pos.castling = u.castling;
  pos.epSquare = u.epSquare;
  pos.fifty = u.fifty;
  pos.stm ^= 1;
}

int repetitionCount(const Position& pos) {
  const uint64_t k = fullKey(pos);
  int result = 1;
  for (int i = pos.undoCount - 1; i >= 0; --i) {
    const UndoRecord& u = pos.undo[i];
    if (u.key == k) ++result;
    if (u.move == MOVE_NONE || moveCaptured(u.move) || typeOf(movePiece(u.move)) == PAWN) break;
  }
  return result;
}

bool deadPosition(const Position& pos) {
  const Bitboard* bb = pos.pieceBB;
  if (bb[PAWN | WHITE] | bb[PAWN | BLACK] | bb[ROOK | WHITE] | bb[ROOK | BLACK] | bb[QUEEN | WHITE] | bb[QUEEN | BLACK])
    return false;
  const Bitboard knights = bb[KNIGHT | WHITE] | bb[KNIGHT | BLACK];
  const Bitboard bishops = bb[BISHOP | WHITE] | bb[BISHOP | BLACK];
  const Bitboard minors = knights | bishops;
  if ((minors & (minors - 1)) == 0) return true;
  return knights == 0 && ((bishops & LIGHT_SQUARES) == 0 || (bishops & ~LIGHT_SQUARES) == 0);
}

bool isDraw(const Position& pos) { return pos.fifty >= 100 || repetitionCount(pos) > 1 || deadPosition(pos); }

void trimHistory(Position& pos) {
  if (pos.undoCount <= HISTORY_GAME_LIMIT) return;
  std::memmove(pos.undo, pos.undo + (pos.undoCount - HISTORY_KEPT), HISTORY_KEPT * sizeof(UndoRecord));
  pos.undoCount = HISTORY_KEPT;
}
