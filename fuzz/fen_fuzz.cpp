// FEN text, read without and with UCI_Chess960: a refused text leaves the
// position as it was; an accepted one gives a consistent position on which
// perft 2 runs, where every move made and taken back restores the position
// exactly and the check evasions are the legal moves of the full generator.
// Both modes accept the same texts with the same castling rights, and every
// legal move of the position has a text of its own that reads back to it.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "board/movegen.h"
#include "board/movetext.h"
#include "board/position.h"
#include "fuzz_support.h"
#include "support/position_check.h"

namespace {

// The legal moves among those generated, sorted.
std::vector<Move> legalMoves(Position& pos, void (*generate)(const Position&, MoveList&)) {
  MoveList list;
  generate(pos, list);
  fuzzCheck(list.count <= uint64_t(MAX_MOVES), "more moves than the list holds");
  std::vector<Move> legal;
  for (uint64_t i = 0; i < list.count; ++i) {
    if (!makeMove(pos, list.entries[i].move)) continue;
    unmakeMove(pos);
    legal.push_back(list.entries[i].move);
  }
  std::sort(legal.begin(), legal.end());
  return legal;
}

void checkNode(Position& pos, int depth) {
  if (const std::string wrong = inconsistency(pos); !wrong.empty()) fuzzFailure("incremental state: " + wrong);
  if (depth == 0) return;
  const std::vector<Move> all = legalMoves(pos, generateAll);
  if (inCheck(pos)) fuzzCheck(legalMoves(pos, generateEvasions) == all, "evasions differ from the legal moves");
  const uint64_t key = fullKey(pos);
  const int undoCount = pos.undoCount;
  const uint8_t castling = pos.castling, epSquare = pos.epSquare;
  const int32_t fifty = pos.fifty;
  for (Move m : all) {
    fuzzCheck(makeMove(pos, m), "a legal move was refused");
    fuzzCheck(!isSquareAttacked(pos, pos.kingSq[pos.stm ^ 1], pos.stm), "a move left its king attacked");
    checkNode(pos, depth - 1);
    unmakeMove(pos);
    fuzzCheck(fullKey(pos) == key && pos.undoCount == undoCount && pos.castling == castling &&
                  pos.epSquare == epSquare && pos.fifty == fifty,
              "unmake did not restore the position");
  }
}

void checkTexts(Position& pos) {
  std::vector<std::string> texts;
  for (Move m : legalMoves(pos, generateAll)) {
    const std::string text = moveText(m, pos);
    fuzzCheck(std::find(texts.begin(), texts.end(), text) == texts.end(), "two moves share the text " + text);
    fuzzCheck(parseMove(text, pos) == m, "a move's text does not read back: " + text);
    texts.push_back(text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto pos = std::make_unique<Position>();
  static auto before = std::make_unique<Position>();
  static auto standard = std::make_unique<Position>();
  bool accepted[2] = {false, false};
  for (bool chess960 : {false, true}) {
    setStartPosition(*pos);
    *before = *pos;
    accepted[chess960] = setFen(*pos, inputText(data, size), chess960);
    if (!accepted[chess960]) {
      fuzzCheck(samePosition(*pos, *before), "a refused FEN changed the position");
      continue;
    }
    if (!chess960) *standard = *pos;
    if (chess960 && accepted[0])
      fuzzCheck(pos->castling == standard->castling &&
                    std::memcmp(pos->castlingRook, standard->castlingRook, sizeof pos->castlingRook) == 0,
                "the modes read different castling rights");
    checkTexts(*pos);
    checkNode(*pos, 2);
  }
  fuzzCheck(accepted[0] == accepted[1], "one mode accepted what the other refused");
  return 0;
}
