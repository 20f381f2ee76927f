// Move text, coordinate or SAN, on a set of positions (standard and
// Chess960) chosen by the first byte: a text the engine accepts names a legal
// move, which reads back from its own coordinate and SAN texts, and reading
// leaves the position as it was.

#include <memory>

#include "board/movegen.h"
#include "board/movetext.h"
#include "board/position.h"
#include "fuzz_support.h"
#include "support/position_check.h"

namespace {

// Castling both ways, en passant, promotions with and without capture,
// pieces that need their origin named, a check to answer, and a position
// with no legal move.
constexpr const char* Positions[] = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    "1n2k3/P1P5/8/8/8/8/5p1p/K5N1 w - - 0 1",
    "1n2k3/P1P5/8/8/8/8/5p1p/K5N1 b - - 0 1",
    "4k3/8/8/8/1N3N2/8/1N3N2/R3K2R w - - 0 1",
    "7k/8/2Q1Q3/8/2Q1Q3/8/8/K7 w - - 0 1",
    "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    // Castling whose king's move would be a king step or no move, and a
    // Chess960 game sent with KQkq.
    "2rkr3/2p1p3/8/8/8/8/8/RK6 w A - 0 1",
    "4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1",
    "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w KQkq - 0 1",
};
constexpr size_t POSITION_COUNT = sizeof(Positions) / sizeof(Positions[0]);

// Chess960 castling, read with UCI_Chess960 on: the king already on its
// castled square, king and rook swapping, a standard and a double array.
constexpr const char* Chess960Positions[] = {
    "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/1R4KR w HBkq - 0 1",
    "2rkr3/pppppppp/8/8/8/8/PPPPPPPP/3R1KR1 b GDec - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/R4K1R b HAgb - 0 1",
};
constexpr size_t CHESS960_COUNT = sizeof(Chess960Positions) / sizeof(Chess960Positions[0]);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static auto pos = std::make_unique<Position>();
  static auto before = std::make_unique<Position>();
  const size_t chosen = data[0] % (POSITION_COUNT + CHESS960_COUNT);
  const bool chess960 = chosen >= POSITION_COUNT;
  if (!setFen(*pos, chess960 ? Chess960Positions[chosen - POSITION_COUNT] : Positions[chosen], chess960))
    fuzzFailure("a listed position was refused");
  *before = *pos;

  const Move m = parseMove(inputText(data + 1, size - 1), *pos);
  fuzzCheck(samePosition(*pos, *before), "reading a move changed the position");
  if (m == MOVE_NONE) return 0;

  MoveList list;
  generateAll(*pos, list);
  bool generated = false;
  for (uint64_t i = 0; i < list.count; ++i) generated |= list.entries[i].move == m;
  fuzzCheck(generated, "the move read is not a generated move");
  fuzzCheck(makeMove(*pos, m), "the move read is illegal");
  unmakeMove(*pos);
  fuzzCheck(parseMove(moveText(m, *pos), *pos) == m, "coordinate text does not read back: " + moveText(m, *pos));
  const std::string san = moveToSan(m, *pos, list);
  fuzzCheck(parseMove(san, *pos) == m, "SAN does not read back: " + san);
  fuzzCheck(samePosition(*pos, *before), "writing a move changed the position");
  return 0;
}
