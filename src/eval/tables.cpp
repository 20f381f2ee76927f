#include "eval/tables.h"

#include "board/position.h"
#include "board/see.h"
#include "eval/weights.h"

#define WEIGHT_PIECE(term, type, mid, end)
#define WEIGHT_PAWNS(term, mid, end) ScorePair term[64];
#define WEIGHT_TABLE(term, count, mid, end) ScorePair term[count];
#define WEIGHT_PAIR(term, mid, end) ScorePair term;
#define WEIGHT_DANGER(term, value) int32_t term;
#include "eval/weights.def"

namespace {

// Entry i of a parameter in the installed Weights; 0 when the entry lies
// outside the vector, so a short vector is never read past its end.
int32_t weightAt(int param, int i) {
  size_t at = size_t(WeightParams[param].offset + i);
  return at < Weights.size() ? Weights[at] : 0;
}

// Fills a table of n pairs from a Mid_ parameter and the End_ one after it.
void fillPairs(ScorePair* table, int n, int mid) {
  for (int i = 0; i < n; ++i) table[i] = {weightAt(mid, i), weightAt(mid + 1, i)};
}

bool isPawnRank(Square s) { return s >= 8 && s < 56; }

// Pawn-square terms hold {0, 0} on the eighth and first rank whatever the
// weights say there.
void fillPawnSquares(ScorePair* table, int mid) {
  fillPairs(table, 64, mid);
  for (Square s = 0; s < 64; ++s)
    if (!isPawnRank(s)) table[s] = {0, 0};
}

// A piece type's piece-square values plus its value, for White; Black's
// entries are the mirrored squares negated.
void fillPieceSquares(Piece type, int mid) {
  ScorePair* white = Psq[type | WHITE];
  fillPairs(white, 64, mid);
  const int32_t value = PieceValue[type | WHITE];
  for (Square s = 0; s < 64; ++s) {
    if (type == PAWN && !isPawnRank(s)) white[s] = {0, 0};
    white[s] += ScorePair{value, value};
    Psq[type | BLACK][s ^ 56] = {-white[s].mid, -white[s].end};
  }
}

}  // namespace

void buildEvalTables(const std::vector<int32_t>& weights) {
  if (&weights != &Weights) Weights = weights;

  for (ScorePair& pair : Psq[NO_PIECE]) pair = {0, 0};
  for (ScorePair& pair : Psq[1]) pair = {0, 0};

#define WEIGHT_PIECE(term, type, mid, end) fillPieceSquares(type, WEIGHT_Mid_##term);
#define WEIGHT_PAWNS(term, mid, end) fillPawnSquares(term, WEIGHT_Mid_##term);
#define WEIGHT_TABLE(term, count, mid, end) fillPairs(term, count, WEIGHT_Mid_##term);
#define WEIGHT_PAIR(term, mid, end) fillPairs(&term, 1, WEIGHT_Mid_##term);
#define WEIGHT_DANGER(term, value) term = weightAt(WEIGHT_##term, 0);
#include "eval/weights.def"
}
