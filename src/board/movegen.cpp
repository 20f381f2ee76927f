/*
 * Lists pseudo-legal moves for the side to move by turning attack sets into move words, one target
 * bit at a time. The three public generators share the pawn, en passant and piece helpers and
 * differ in the targets they pass: anything but own pieces, enemy pieces, or the squares that
 * answer a check. Pins and other exposure of the king are left to makeMove, so a caller must try a
 * move before counting on it.
 */
#include "board/movegen.h"

#include "board/attacks.h"
#include "board/bitops.h"

namespace {

enum class GenMode { ALL, CAPTURES, EVASIONS };

inline void addPromotions(MoveList& list, Square from, Square to, Piece captured, Color us) {
  Piece pawn = PAWN | us;
  list.add(makeMoveWord(from, to, QUEEN | us, captured, pawn));
  list.add(makeMoveWord(from, to, ROOK | us, captured, pawn));
  list.add(makeMoveWord(from, to, BISHOP | us, captured, pawn));
  list.add(makeMoveWord(from, to, KNIGHT | us, captured, pawn));
}

// The captured piece is read from the board, 0 on an empty square, so one loop serves captures and
// quiet moves.
inline void addTargets(const Position& pos, MoveList& list, Square from, Bitboard targets, Piece piece) {
  while (targets) {
    Square to = popLsb(targets);
    list.add(makeMoveWord(from, to, 0, pos.board[to], piece));
  }
}

// Pawn moves one pawn at a time: pushes first, then captures. The mode decides
// which pushes and promotions appear; targets limits evasions to the squares
// that capture or block the check (everything otherwise).
template <GenMode Mode>
void generatePawns(const Position& pos, MoveList& list, Bitboard targets) {
  const Color us = pos.stm;
  const Piece pawn = PAWN | us;
  const int forward = us == WHITE ? -8 : 8;
  const int startRow = us == WHITE ? 6 : 1;
  const int promotionRow = us == WHITE ? 1 : 6;
  const Bitboard enemy = pos.colourBB[us ^ 1];
  // Only evasions look at targets; the other two modes pass 0, which is ignored here.
  const Bitboard onTarget = Mode == GenMode::EVASIONS ? targets : ~Bitboard(0);

  Bitboard pawns = pos.pieceBB[pawn];
  while (pawns) {
    const Square s = popLsb(pawns);
    const Square push = s + forward;
    const int row = rowOf(s);
    // Relies on no pawn standing on its last rank, where push would leave the board.
    const bool pushOnTarget = onTarget & SquareBB[push];
    if (!pos.board[push]) {
      if (row == promotionRow) {
        // Captures mode also takes a quiet push to the last rank, but as a queen only; the lesser
        // promotions appear in the other modes.
        if (Mode == GenMode::CAPTURES)
          list.add(makeMoveWord(s, push, QUEEN | us, 0, pawn));
        else if (pushOnTarget)
          addPromotions(list, s, push, 0, us);
      } else if (Mode != GenMode::CAPTURES) {
        if (pushOnTarget) list.add(makeMoveWord(s, push, 0, 0, pawn));
        const Square twoAhead = push + forward;
        // The double push is tested apart from the single one: with the king on h4 checked by a
        // rook on a4, d2-d3 blocks nothing but d2-d4 does.
        if (row == startRow && !pos.board[twoAhead] && (onTarget & SquareBB[twoAhead]))
          list.add(makeMoveWord(s, twoAhead, 0, 0, pawn));
      }
    }
    Bitboard captures = PawnAttacks[s][us] & enemy & onTarget;
    while (captures) {
      const Square to = popLsb(captures);
      const Piece captured = pos.board[to];
      if (row != promotionRow)
        list.add(makeMoveWord(s, to, 0, captured, pawn));
      else if (Mode == GenMode::CAPTURES)
        list.add(makeMoveWord(s, to, QUEEN | us, captured, pawn));
      else
        addPromotions(list, s, to, captured, us);
    }
  }
}

void generateEnPassant(const Position& pos, MoveList& list) {
  const Square ep = pos.epSquare;
  if (ep == NO_SQUARE) return;
  const Color us = pos.stm;
  // Own pawns that attack ep stand where an enemy pawn on ep would attack: for d6 with White to
  // move, c5 and e5. The captured pawn is named outright because the board shows ep itself as
  // empty.
  Bitboard capturers = PawnAttacks[ep][us ^ 1] & pos.pieceBB[PAWN | us];
  while (capturers) list.add(makeMoveWord(popLsb(capturers), ep, 0, PAWN | (us ^ 1), PAWN | us));
}

// Knights, bishops, rooks and queens, each kind from h1 toward a8.
void generatePieces(const Position& pos, MoveList& list, Bitboard targets) {
  const Color us = pos.stm;
  const Bitboard occupancy = pos.colourBB[WHITE] | pos.colourBB[BLACK];
  Bitboard b = pos.pieceBB[KNIGHT | us];
  while (b) {
    Square s = popLsb(b);
    addTargets(pos, list, s, KnightAttacks[s] & targets, KNIGHT | us);
  }
  b = pos.pieceBB[BISHOP | us];
  while (b) {
    Square s = popLsb(b);
    addTargets(pos, list, s, bishopAttacks(s, occupancy) & targets, BISHOP | us);
  }
  b = pos.pieceBB[ROOK | us];
  while (b) {
    Square s = popLsb(b);
    addTargets(pos, list, s, rookAttacks(s, occupancy) & targets, ROOK | us);
  }
  b = pos.pieceBB[QUEEN | us];
  while (b) {
    Square s = popLsb(b);
    addTargets(pos, list, s, queenAttacks(s, occupancy) & targets, QUEEN | us);
  }
}

}  // namespace

void generateAll(const Position& pos, MoveList& list) {
  list.count = 0;
  const Color us = pos.stm;
  const Bitboard notOwn = ~pos.colourBB[us];
  generatePawns<GenMode::ALL>(pos, list, 0);
  generateEnPassant(pos, list);
  generatePieces(pos, list, notOwn);
  addTargets(pos, list, pos.kingSq[us], KingAttacks[pos.kingSq[us]] & notOwn, KING | us);
  if (canCastle(pos, us, 0)) list.add(pos.castlingMove[us][0]);
  if (canCastle(pos, us, 1)) list.add(pos.castlingMove[us][1]);
}

void generateCaptures(const Position& pos, MoveList& list) {
  list.count = 0;
  const Color us = pos.stm;
  const Bitboard enemy = pos.colourBB[us ^ 1];
  generatePawns<GenMode::CAPTURES>(pos, list, 0);
  generateEnPassant(pos, list);
  generatePieces(pos, list, enemy);
  addTargets(pos, list, pos.kingSq[us], KingAttacks[pos.kingSq[us]] & enemy, KING | us);
}

// The checking pieces plus the empty squares between a sliding checker and the king: with the king
// on e1 and a rook on e8 on an open file, e2 to e8. The set is 0 when there is no check. In double
// check both answers are merged, so a move that meets just one of them is still listed.
Bitboard evasionTargets(const Position& pos) {
  const Color us = pos.stm, them = us ^ 1;
  const Square k = pos.kingSq[us];
  const Bitboard occupancy = pos.colourBB[WHITE] | pos.colourBB[BLACK];
  const Bitboard* bb = pos.pieceBB;
  // The king looks out as each kind of enemy piece in turn: a piece it would hit that way can hit
  // it.
  Bitboard targets = (PawnAttacks[k][us] & bb[PAWN | them]) | (KnightAttacks[k] & bb[KNIGHT | them]);
  Bitboard sliders = (bishopAttacks(k, occupancy) & (bb[BISHOP | them] | bb[QUEEN | them])) |
                     (rookAttacks(k, occupancy) & (bb[ROOK | them] | bb[QUEEN | them]));
  while (sliders) {
    Square s = popLsb(sliders);
    targets |= SquareBB[s] | Between[k][s];
  }
  return targets;
}

// Meant for a side in check: otherwise the targets are empty and just king steps and en passant
// are left. Castling is left out because it is not allowed in check.
void generateEvasions(const Position& pos, MoveList& list) {
  list.count = 0;
  const Color us = pos.stm;
  const Square k = pos.kingSq[us];
  const Bitboard notOwn = ~pos.colourBB[us];
  const Bitboard occupancy = pos.colourBB[WHITE] | pos.colourBB[BLACK];
  const Bitboard targets = evasionTargets(pos);
  // The king may not step onto an empty square of a checking line.
  addTargets(pos, list, k, KingAttacks[k] & notOwn & ~(targets & ~occupancy), KING | us);
  generatePawns<GenMode::EVASIONS>(pos, list, targets);
  // Not held to targets: capturing a pawn that gives check after its double step lands behind that
  // pawn, on a square outside them.
  generateEnPassant(pos, list);
  generatePieces(pos, list, targets & notOwn);
}

// Every square the king or the rook passes over or lands on is empty but
// for the two of them; the king is not in check and passes over and lands on
// no attacked square. Whether the king stands attacked once the rook has
// left its square (a rook pinned behind it) is makeMove's test.
bool canCastle(const Position& pos, Color c, int side) {
  // The mask tests come first, so the attack lookups run only when the right exists and the path
  // is empty.
  if (!(pos.castling & CastlingRight[c][side])) return false;
  if (pos.castlingPath[c][side] & (pos.colourBB[WHITE] | pos.colourBB[BLACK])) return false;
  const Color them = c ^ 1;
  if (isSquareAttacked(pos, pos.kingSq[c], them)) return false;
  for (Bitboard b = pos.castlingKingPath[c][side]; b;)
    if (isSquareAttacked(pos, popLsb(b), them)) return false;
  return true;
}
