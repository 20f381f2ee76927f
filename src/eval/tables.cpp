#include "eval/tables.h"

#include "board/position.h"
#include "board/see.h"
#include "eval/weights.h"

#define EVAL_PIECE_DEFINITION(term, type)
#define EVAL_PAWNS_DEFINITION(term) ScorePair term[64];
#define EVAL_TABLE_DEFINITION(term, count) ScorePair term[count];
#define EVAL_PAIR_DEFINITION(term) ScorePair term;
#define EVAL_DANGER_DEFINITION(term) int32_t term;
EVAL_WEIGHTS(EVAL_PIECE_DEFINITION, EVAL_PAWNS_DEFINITION, EVAL_TABLE_DEFINITION, EVAL_PAIR_DEFINITION,
             EVAL_DANGER_DEFINITION)
#undef EVAL_PIECE_DEFINITION
#undef EVAL_PAWNS_DEFINITION
#undef EVAL_TABLE_DEFINITION
#undef EVAL_PAIR_DEFINITION
#undef EVAL_DANGER_DEFINITION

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

#define EVAL_PIECE_FILL(term, type) fillPieceSquares(type, WEIGHT_Mid_##term);
#define EVAL_PAWNS_FILL(term) fillPawnSquares(term, WEIGHT_Mid_##term);
#define EVAL_TABLE_FILL(term, count) fillPairs(term, count, WEIGHT_Mid_##term);
#define EVAL_PAIR_FILL(term) fillPairs(&term, 1, WEIGHT_Mid_##term);
#define EVAL_DANGER_FILL(term) term = weightAt(WEIGHT_##term, 0);
  EVAL_WEIGHTS(EVAL_PIECE_FILL, EVAL_PAWNS_FILL, EVAL_TABLE_FILL, EVAL_PAIR_FILL, EVAL_DANGER_FILL)
#undef EVAL_PIECE_FILL
#undef EVAL_PAWNS_FILL
#undef EVAL_TABLE_FILL
#undef EVAL_PAIR_FILL
#undef EVAL_DANGER_FILL
}
