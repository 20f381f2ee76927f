// Fits the evaluation's free default weights to game results.
//
//   gunzip -c positions-train.fen.gz | tavrik-fit [options]   (--help lists them)
//
// Reads labelled positions in the tuner's format from standard input and
// keeps a tenth aside to measure on: a tenth of the games, whole, for the
// lines that name their game, and of the other lines every tenth (or, with
// --split-by-game, a tenth of the games pieced together from them). The
// report gives the held-out error of the named games apart, the one figure
// that no position of a fitted game favours. The evaluation of every other
// position is traced once and turned into a sparse linear form over the
// weights. After fitting the logistic scale K as the "tune" command does, the
// free weights descend by Adam over the full training set, on several
// threads, minimising the mean squared difference between each game result
// and the logistic of the evaluation. The king danger, quadratic above 100,
// keeps its exact gradient. The weights are rounded and written, one line
// per parameter, in the form of the built-in default lines.
//
// With --batch N the weights descend instead by mini-batches of N training
// positions, shuffled once by a fixed seed, one epoch over them a pass. A
// tenth of the games (or lines) beside the held-out one validates: an epoch
// that does not lower its error below the best by a share of RATE_MIN_GAIN
// halves the rate, the fit ends once the rate has fallen RATE_DROPS times or
// the passes are done, and the weights of the best epoch are kept.
//
// With --score-weight W a training position whose line carries the search
// score (self-play lines do) is labelled (1 - W) x the game's result + W x
// the score's win probability, on the logistic scale fitted to the scores
// and results of the training positions; the errors reported stay those
// against the game results.
//
// Only the free 64-entry values move. Fixed are every scalar and short table,
// the king-danger numbers (unless --fit-king-danger), the pawn tables' first
// and eighth ranks, the rows that must hold zero, the rows and squares that
// anchor the tables, and any weight met in fewer than --min-positions
// training positions; the list src/eval/weights.def marks the anchoring and
// the zero entries. The fit starts from the built-in defaults, or with
// --start from the 64-entry values of a file of weight lines, and --l2 pulls
// every free weight toward its starting value, which keeps weights seen in
// few games near their shape. The lazy exit is taken as traced: a position that left early stays
// a material-and-placement position during the fit.
//
// With --leaves every position is first resolved by the engine's own
// quiescence search: the fit and both errors use the leaf at the end of its
// principal variation, the position whose static evaluation the search
// would have taken, labelled with the game's result. A piece left en prise
// then no longer has to be explained by the placement tables. With
// --quiet-only the positions stay as they are, but only those whose
// quiescence value is their static evaluation are kept.
//
// Options for experiments: --terms frees only the listed terms (names
// without Mid_/End_), --keep-material keeps each piece-square table's mean,
// --mirror-files ties each square to its mirror across the d/e line,
// --fit-king-danger frees the king-danger numbers, --scale-only moves each
// parameter's free entries only by one common factor. The report gives the
// evaluation's scale before and after (mean size, piece-square means), since
// the search's margins are set for today's.

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "board/movegen.h"
#include "board/platform.h"
#include "board/position.h"
#include "board/see.h"
#include "board/tokens.h"
#include "eval/evaluate.h"
#include "eval/king.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "eval/trace.h"
#include "eval/weights.h"
#include "search/search.h"
#include "search/searcher.h"
#include "search/tt.h"
#include "tuner/dataset.h"
#include "tuner/tuner.h"
#include "uci/startup.h"

namespace {

// Every HOLDOUT_EVERY-th position (the last of each ten) is never fitted.
// With mini-batches the tenth before it is not fitted either: it
// validates, steering the rate and choosing the epoch whose weights are
// kept, so the held-out error stays a measure of positions nothing saw.
constexpr size_t HOLDOUT_EVERY = 10;
constexpr size_t HELD_OUT_TENTH = HOLDOUT_EVERY - 1;
constexpr size_t VALIDATION_TENTH = HOLDOUT_EVERY - 2;
// Work is cut into this many chunks whatever the thread count, and chunk
// results are summed in chunk order, so a run gives the same weights on any
// number of threads.
constexpr int CHUNKS = 64;
constexpr double LN10 = 2.302585092994046;
// With mini-batches the rate is multiplied by RATE_DECAY after every epoch
// that does not lower the validating error below its best by the share
// RATE_MIN_GAIN, and the fit ends after RATE_DROPS such epochs.
constexpr double RATE_DECAY = 0.5;
constexpr double RATE_MIN_GAIN = 1e-5;
constexpr int RATE_DROPS = 5;
constexpr uint64_t BATCH_SEED = 0x74617672696b;
constexpr int DANGER_THRESHOLD = 100;

struct Options {
  int threads = 2;
  int passes = 600;
  double rate = 1.0;
  int minPositions = 500;
  double l2 = 1e-9;
  double scoreWeight = 0;  // the search score's share of the label
  int batch = 0;           // 0: every pass takes the whole training set
  bool fitKingDanger = false;
  bool quietOnly = false;
  bool leaves = false;
  bool scaleOnly = false;
  bool splitByGame = false;
  bool mirrorFiles = false;
  bool keepMaterial = false;
  std::vector<std::string> terms;  // empty: every term
  std::string out = "fitted-weights.txt";
  std::string start;  // empty: start from the built-in defaults
};

// The piece-square tables, whose means carry most of the pieces' worth.
constexpr const char* PieceSquareTables[] = {
#define WEIGHT_PIECE(term, type, mid, end) "Mid_" #term, "End_" #term,
#define WEIGHT_PAWNS(term, mid, end)
#define WEIGHT_TABLE(term, count, mid, end)
#define WEIGHT_PAIR(term, mid, end)
#define WEIGHT_DANGER(term, value)
#include "eval/weights.def"
};

bool isKingDanger(const WeightParam& param) { return std::string_view(param.name).rfind("KingDanger", 0) == 0; }

// The term a parameter belongs to: its name without "Mid_" or "End_".
std::string_view termOf(const WeightParam& param) {
  const std::string_view name = param.name;
  return name.rfind("Mid_", 0) == 0 || name.rfind("End_", 0) == 0 ? name.substr(4) : name;
}

// The weights the fit may move, before the count of positions is known.
std::vector<bool> movableWeights(const Options& options) {
  std::vector<bool> movable(WEIGHT_COUNT, false);
  for (const WeightParam& param : WeightParams) {
    const bool danger = isKingDanger(param);
    if (param.count != 64 && !(danger && options.fitKingDanger)) continue;
    if (!options.terms.empty() &&
        std::find(options.terms.begin(), options.terms.end(), termOf(param)) == options.terms.end())
      continue;
    for (int i = 0; i < param.count; ++i) movable[size_t(param.offset + i)] = true;
  }
  auto fix = [&](const WeightRange& range) {
    for (int i = range.first; i < range.first + range.count; ++i)
      movable[size_t(WeightParams[range.param].offset + i)] = false;
  };
  for (const WeightRange& range : AnchoredWeights) fix(range);
  for (const WeightRange& range : ZeroWeights) fix(range);
  for (int p = 0; p < PARAM_COUNT; ++p) {
    if (!PawnSquareParams[size_t(p)]) continue;
    fix({p, 0, 8});
    fix({p, 56, 8});
  }
  return movable;
}

// A whole number from low to high written with nothing before or after it,
// or nothing.
std::optional<int> wholeNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

// A finite number written with nothing after it ("nan", "inf" and "1e"
// give nothing).
std::optional<double> finiteNumber(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Sets the weights the fit may move to the values of a file of weight lines
// and builds the tables from them; every other weight keeps its built-in
// value. A weight line is the form the fitter writes: in double quotes,
// with or without the comma after them, a parameter's name and every one of
// its values, each a whole number within WEIGHT_LIMIT. Blank lines and
// lines starting with '#' are skipped; any other line is an error, so a
// file cut short, a value that is not a number or would overflow the
// evaluation, or a name the evaluation does not have stops the fit. Returns
// the error, or nothing when the file was read.
std::optional<std::string> startFrom(const std::string& fileName, const std::vector<bool>& movable) {
  std::ifstream in(fileName);
  if (!in) return "cannot read " + fileName;
  std::vector<int32_t> read = Weights;
  std::string line;
  for (int number = 1; readLine(in, line); ++number) {
    const std::string at = fileName + " line " + std::to_string(number) + ": ";
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    const std::string_view text = line;
    const size_t close = text.ends_with("\",") ? text.size() - 2 : text.size() - 1;
    if (text.size() < 3 || text[0] != '"' || text[close] != '"')
      return at + "not a weight line in double quotes (the file may be cut short)";
    const std::vector<std::string> words = splitTokens(text.substr(1, close - 1));
    const int index = words.empty() ? -1 : findParam(words[0]);
    if (index < 0) return at + "the evaluation has no weight " + (words.empty() ? "" : words[0]);
    const WeightParam& param = WeightParams[size_t(index)];
    if (words.size() != size_t(param.count) + 1)
      return at + param.name + " holds " + std::to_string(words.size() - 1) + " values, not " +
             std::to_string(param.count);
    for (int k = 0; k < param.count; ++k) {
      const std::optional<int> value = wholeNumber(words[size_t(k) + 1], -WEIGHT_LIMIT, WEIGHT_LIMIT);
      if (!value)
        return at + param.name + " value " + words[size_t(k) + 1] + " is not a whole number from " +
               std::to_string(-WEIGHT_LIMIT) + " to " + std::to_string(WEIGHT_LIMIT);
      read[size_t(param.offset + k)] = *value;
    }
  }
  for (size_t i = 0; i < Weights.size(); ++i)
    if (movable[i]) Weights[i] = read[i];
  buildEvalTables(Weights);
  return std::nullopt;
}

// Runs body(chunk, begin, end) over CHUNKS slices of [0, count) on the
// given number of threads.
template <class Body>
void forChunks(int threads, size_t count, const Body& body) {
  std::atomic<int> next{0};
  auto work = [&] {
    for (int chunk; (chunk = next.fetch_add(1)) < CHUNKS;)
      body(chunk, count * size_t(chunk) / CHUNKS, count * size_t(chunk + 1) / CHUNKS);
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
}

// The longest quiescence line a position is resolved through; a longer
// one drops the position.
constexpr int LEAF_MOVES = 16;
// Each resolving process clears a table this small before every position,
// so a position's line depends on nothing searched before it.
constexpr uint64_t RESOLVE_TABLE_CLUSTERS = 64;

// A labelled position and the moves that lead from it to the position that
// is evaluated: none, or the captures and evasions of its quiescence line.
struct FitPosition {
  TuningPosition labelled;
  uint8_t leafLength = 0;
  Move leaf[LEAF_MOVES] = {};
};

// One evaluating context per thread.
struct Evaluator {
  std::unique_ptr<Position> position = std::make_unique<Position>();
  std::unique_ptr<PawnTable> pawnTable = std::make_unique<PawnTable>();
  EvalScratch scratch{};
  EvalTrace trace;
  std::string fen;

  bool set(const FitPosition& p) {
    fen.assign(p.labelled.fen);
    if (!setFen(*position, fen)) return false;
    for (int k = 0; k < p.leafLength; ++k)
      if (!makeMove(*position, p.leaf[k])) return false;
    return true;
  }
  // White's point of view.
  int whiteScore(int e) const { return position->stm == WHITE ? e : -e; }
};

// What a table entry is, as a function of the weights: a constant plus a
// coefficient for every weight it depends on.
struct LinearForm {
  int32_t constant = 0;
  std::vector<std::pair<int, int32_t>> terms;
};

// The table entries the traces name, and each one's dependence on the
// weights, found by building the tables from single unit weights: the
// evaluation tables are affine in the weights, so this is exact.
struct EntryForms {
  std::vector<const ScorePair*> pairs;  // sorted
  std::vector<LinearForm> mid, end;     // by index in pairs
  std::vector<const int32_t*> singles;  // sorted; the king-danger numbers
  std::vector<LinearForm> single;

  size_t pairIndex(const ScorePair* p) const {
    return size_t(std::lower_bound(pairs.begin(), pairs.end(), p) - pairs.begin());
  }
  size_t singleIndex(const int32_t* p) const {
    return size_t(std::lower_bound(singles.begin(), singles.end(), p) - singles.begin());
  }
};

EntryForms probeEntries(std::vector<const ScorePair*> pairs, std::vector<const int32_t*> singles) {
  EntryForms forms;
  forms.pairs = std::move(pairs);
  forms.singles = std::move(singles);
  forms.mid.resize(forms.pairs.size());
  forms.end.resize(forms.pairs.size());
  forms.single.resize(forms.singles.size());
  const std::vector<int32_t> installed = Weights;
  std::vector<int32_t> unit(WEIGHT_COUNT, 0);
  buildEvalTables(unit);
  for (size_t i = 0; i < forms.pairs.size(); ++i) {
    forms.mid[i].constant = forms.pairs[i]->mid;
    forms.end[i].constant = forms.pairs[i]->end;
  }
  for (size_t i = 0; i < forms.singles.size(); ++i) forms.single[i].constant = *forms.singles[i];
  for (int w = 0; w < WEIGHT_COUNT; ++w) {
    unit[size_t(w)] = 1;
    buildEvalTables(unit);
    for (size_t i = 0; i < forms.pairs.size(); ++i) {
      if (int32_t d = forms.pairs[i]->mid - forms.mid[i].constant) forms.mid[i].terms.push_back({w, d});
      if (int32_t d = forms.pairs[i]->end - forms.end[i].constant) forms.end[i].terms.push_back({w, d});
    }
    for (size_t i = 0; i < forms.singles.size(); ++i)
      if (int32_t d = *forms.singles[i] - forms.single[i].constant) forms.single[i].terms.push_back({w, d});
    unit[size_t(w)] = 0;
  }
  buildEvalTables(installed);
  return forms;
}

struct Coefficient {
  uint16_t weight;
  int16_t count;
};

// The king danger of one king when some of its inputs are free: d = base +
// the free inputs times their weights; above 100 it costs sign * (d * d / 720
// mid, d / 20 end) from White's point of view.
struct DangerForm {
  int32_t base;
  int32_t sign;
  uint32_t first;  // into the danger coefficients
  uint32_t count;
};

// One training position as a linear form over the free weights: White's
// score = base + phaseMid * (mid coefficients . weights) + (1 - phaseMid) *
// (end coefficients . weights), less the free king dangers.
struct FitRow {
  float result;
  float phaseMid;  // phase / 64
  float base;      // everything fixed, blended, with the side-to-move bonus
  uint32_t first;  // into the coefficients: mid ones, then end ones
  uint16_t midCount;
  uint16_t endCount;
  uint32_t dangerFirst;  // into the danger forms
  uint32_t dangerCount;
};

struct FitData {
  std::vector<FitRow> rows;
  std::vector<Coefficient> coefficients;
  std::vector<DangerForm> dangers;
  std::vector<Coefficient> dangerCoefficients;

  void append(const FitData& part) {
    const uint32_t coefficientShift = uint32_t(coefficients.size());
    const uint32_t dangerShift = uint32_t(dangers.size());
    const uint32_t dangerCoefficientShift = uint32_t(dangerCoefficients.size());
    for (FitRow row : part.rows) {
      row.first += coefficientShift;
      row.dangerFirst += dangerShift;
      rows.push_back(row);
    }
    coefficients.insert(coefficients.end(), part.coefficients.begin(), part.coefficients.end());
    for (DangerForm form : part.dangers) {
      form.first += dangerCoefficientShift;
      dangers.push_back(form);
    }
    dangerCoefficients.insert(dangerCoefficients.end(), part.dangerCoefficients.begin(), part.dangerCoefficients.end());
  }
};

// Gathers one linear form: fixed weights fold into the constant, free ones
// collect in a dense scratch with the list of those touched.
struct FormSum {
  std::vector<int32_t> dense = std::vector<int32_t>(WEIGHT_COUNT, 0);
  std::vector<int> touched;
  int64_t constant = 0;

  void add(const LinearForm& form, int32_t count, const std::vector<bool>& movable) {
    constant += int64_t(count) * form.constant;
    for (const auto& [w, coefficient] : form.terms) {
      if (!movable[size_t(w)]) {
        constant += int64_t(count) * coefficient * Weights[size_t(w)];
        continue;
      }
      if (dense[size_t(w)] == 0) touched.push_back(w);
      dense[size_t(w)] += count * coefficient;
    }
  }

  // Moves the coefficients that did not cancel to out, counts their weights
  // in seen, and clears the sum; returns how many it moved.
  uint32_t flush(std::vector<Coefficient>& out, std::vector<int32_t>& seen) {
    std::sort(touched.begin(), touched.end());
    uint32_t n = 0;
    for (int w : touched) {
      if (dense[size_t(w)] != 0) {
        out.push_back({uint16_t(w), int16_t(dense[size_t(w)])});
        ++seen[size_t(w)];
        ++n;
      }
      dense[size_t(w)] = 0;
    }
    touched.clear();
    constant = 0;
    return n;
  }
};

struct TraceStats {
  int64_t mismatches = 0;  // traced evaluation != evaluate
  int maxTraceDifference = 0;
  double maxFormDifference = 0;  // linear form at the installed weights vs evaluate
};

// The danger of one king at weights w.
double dangerAt(const DangerForm& form, const FitData& data, const std::vector<double>& w) {
  double d = form.base;
  for (uint32_t i = 0; i < form.count; ++i) {
    const Coefficient& dc = data.dangerCoefficients[form.first + i];
    d += dc.count * w[dc.weight];
  }
  return d;
}

double whiteRowScore(const FitRow& row, const FitData& data, const std::vector<double>& w) {
  double mid = 0, end = 0;
  const Coefficient* c = data.coefficients.data() + row.first;
  for (uint32_t i = 0; i < row.midCount; ++i) mid += c[i].count * w[c[i].weight];
  c += row.midCount;
  for (uint32_t i = 0; i < row.endCount; ++i) end += c[i].count * w[c[i].weight];
  double score = row.base + row.phaseMid * mid + (1 - row.phaseMid) * end;
  for (uint32_t k = 0; k < row.dangerCount; ++k) {
    const DangerForm& form = data.dangers[row.dangerFirst + k];
    const double d = dangerAt(form, data, w);
    if (d > DANGER_THRESHOLD) score -= form.sign * (row.phaseMid * d * d / 720 + (1 - row.phaseMid) * d / 20);
  }
  return score;
}

size_t countNamed(const std::vector<FitPosition>& positions) {
  return size_t(std::count_if(positions.begin(), positions.end(),
                              [](const FitPosition& p) { return p.labelled.game != NO_GAME; }));
}

size_t countGames(const std::vector<FitPosition>& positions) {
  std::vector<uint32_t> games;
  for (const FitPosition& p : positions)
    if (p.labelled.game != NO_GAME) games.push_back(p.labelled.game);
  std::sort(games.begin(), games.end());
  return size_t(std::unique(games.begin(), games.end()) - games.begin());
}

double logistic(double K, double score) { return 1.0 / (1.0 + std::exp(-K * score * LN10 / 400)); }

// Evaluates positions with the installed tables; White's point of view.
std::vector<int> exactScores(const std::vector<FitPosition>& positions, int threads) {
  std::vector<int> scores(positions.size());
  forChunks(threads, positions.size(), [&](int, size_t begin, size_t end) {
    Evaluator e;
    for (size_t i = begin; i < end; ++i) {
      if (!e.set(positions[i])) std::exit(1);
      scores[i] = e.whiteScore(evaluate(e.scratch, *e.position, *e.pawnTable));
    }
  });
  return scores;
}

// The mean squared error over the positions, or with namedOnly over those
// whose line names their game.
double meanSquaredError(const std::vector<FitPosition>& positions, const std::vector<int>& scores, double K,
                        int threads, bool namedOnly = false) {
  std::vector<double> sums(CHUNKS, 0);
  forChunks(threads, positions.size(), [&](int chunk, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      if (namedOnly && positions[i].labelled.game == NO_GAME) continue;
      const double diff = positions[i].labelled.result - logistic(K, scores[i]);
      sums[size_t(chunk)] += diff * diff;
    }
  });
  double sum = 0;
  for (double s : sums) sum += s;
  const size_t count = namedOnly ? countNamed(positions) : positions.size();
  return count == 0 ? 0 : sum / double(count);
}

// The mean squared error of the win probabilities of the search scores on
// scale K against the results, over the positions whose lines carry a score.
double searchScoreError(const std::vector<FitPosition>& positions, double K, int threads) {
  std::vector<double> sums(CHUNKS, 0), counts(CHUNKS, 0);
  forChunks(threads, positions.size(), [&](int chunk, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const TuningPosition& p = positions[i].labelled;
      if (p.score == NO_SCORE) continue;
      const double diff = p.result - logistic(K, p.score);
      sums[size_t(chunk)] += diff * diff;
      ++counts[size_t(chunk)];
    }
  });
  double sum = 0, count = 0;
  for (int chunk = 0; chunk < CHUNKS; ++chunk) {
    sum += sums[size_t(chunk)];
    count += counts[size_t(chunk)];
  }
  return count == 0 ? 0 : sum / count;
}

// What the engine's quiescence search makes of one position, from the side
// to move: its value, the static evaluation and its principal variation.
struct QuiescenceLine {
  int32_t value;
  int32_t staticValue;
  int32_t length;  // -1: no usable line (a mate, a draw, or too long)
  Move moves[LEAF_MOVES];
};

// Runs the quiescence search of every position with a full window on a
// fresh table and plays its principal variation out. A line is usable when
// its leaf is not in check and the search's value is the leaf's own static
// evaluation (so no mate, draw or table refinement is in between).
QuiescenceLine quiescenceLine(Searcher& s, const FitPosition& p) {
  QuiescenceLine line{};
  clear(1);
  if (!setFen(s.position, p.labelled.fen)) std::exit(1);
  line.staticValue = staticEvaluation(s);
  line.value = qsearch(s, -MATE_SCORE, MATE_SCORE, 0, 0);
  line.length = s.pvLength[0];
  if (line.length > LEAF_MOVES) {
    line.length = -1;
    return line;
  }
  for (int k = 0; k < line.length; ++k) {
    line.moves[k] = s.pv[0][k];
    if (!makeMove(s.position, line.moves[k])) std::exit(1);
  }
  const int leafValue = line.length % 2 ? -staticEvaluation(s) : staticEvaluation(s);
  if (inCheck(s.position) || leafValue != line.value) line.length = -1;
  return line;
}

// Resolves the positions with the engine's quiescence search. With leaves,
// each position becomes the leaf of its quiescence line; otherwise only the
// positions whose quiescence value is their static evaluation stay. The
// search uses the one process-wide transposition table, so the work is
// split over processes rather than threads: each has its own table. Each
// chunk starts from a fresh searcher, whose pawn cache is empty: the cache
// checks 32 bits of the pawn key, so a slot of another structure is now and
// then taken for the position's own, and a cache carried over from the
// chunks before would make the lines depend on the process count. So the
// result is the same for any count. Returns how many positions were
// dropped.
size_t resolveQuiescence(std::vector<FitPosition>& positions, bool leaves, int processes) {
  const size_t bytes = std::max<size_t>(1, positions.size()) * sizeof(QuiescenceLine);
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) std::exit(1);
  QuiescenceLine* lines = static_cast<QuiescenceLine*>(block);
  std::vector<pid_t> workers;
  for (int w = 0; w < processes; ++w) {
    const pid_t pid = fork();
    if (pid < 0) std::exit(1);
    if (pid > 0) {
      workers.push_back(pid);
      continue;
    }
    if (!allocateClusters(RESOLVE_TABLE_CLUSTERS)) _exit(1);
    for (int chunk = w; chunk < CHUNKS; chunk += processes) {
      std::unique_ptr<Searcher> s = std::make_unique<Searcher>();
      const size_t begin = positions.size() * size_t(chunk) / CHUNKS;
      const size_t end = positions.size() * size_t(chunk + 1) / CHUNKS;
      for (size_t i = begin; i < end; ++i) lines[i] = quiescenceLine(*s, positions[i]);
    }
    _exit(0);
  }
  bool failed = false;
  for (pid_t pid : workers) {
    int status = 0;
    failed |= waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  if (failed) std::exit(1);
  size_t kept = 0;
  for (size_t i = 0; i < positions.size(); ++i) {
    const QuiescenceLine& line = lines[i];
    if (line.length < 0 || (!leaves && line.value != line.staticValue)) continue;
    FitPosition& p = positions[kept++];
    p = positions[i];
    p.leafLength = leaves ? uint8_t(line.length) : 0;
    std::copy(line.moves, line.moves + p.leafLength, p.leaf);
  }
  munmap(block, bytes);
  const size_t dropped = positions.size() - kept;
  positions.resize(kept);
  return dropped;
}

// The file names no game, and the positions of one game are alike, so a
// tenth taken line by line shares its games with the nine tenths it is
// compared with. With --split-by-game the games are pieced together first:
// two positions are joined when one follows from the other by the quiet move
// played there, directly or through at most SKIPPED_PLIES positions the file
// leaves out (a capture or promotion was played there, or the side to move
// was in check; past the first, only a recapture or an evasion is
// followed). Each piece goes whole to one side of the split.
constexpr int SKIPPED_PLIES = 2;

// The file's positions by key, for the joins: an open-addressing table at
// most half full. Positions that share a key (the same position with other
// move counters) are joined when the table is built and the first stands
// for them.
struct PositionKeys {
  struct Slot {
    uint64_t key;
    uint32_t index;
  };
  static constexpr uint32_t EMPTY = UINT32_MAX;
  std::vector<Slot> slots;
  uint64_t mask = 0;

  void build(const std::vector<uint64_t>& keys, std::vector<std::pair<uint32_t, uint32_t>>& joins) {
    uint64_t size = 1;
    while (size < 2 * keys.size()) size *= 2;
    slots.assign(size, Slot{0, EMPTY});
    mask = size - 1;
    for (size_t i = 0; i < keys.size(); ++i) {
      uint64_t at = keys[i] & mask;
      while (slots[at].index != EMPTY && slots[at].key != keys[i]) at = (at + 1) & mask;
      if (slots[at].index == EMPTY)
        slots[at] = {keys[i], uint32_t(i)};
      else
        joins.push_back({slots[at].index, uint32_t(i)});
    }
  }
  uint32_t find(uint64_t key) const {
    for (uint64_t at = key & mask;; at = (at + 1) & mask)
      if (slots[at].index == EMPTY || slots[at].key == key) return slots[at].index;
  }
};

// Joins the position at from with every file position one move after pos,
// looking through left-out positions while skipped < SKIPPED_PLIES.
void joinSuccessors(Position& pos, int skipped, uint32_t from, const PositionKeys& keys, MoveList* lists,
                    std::vector<std::pair<uint32_t, uint32_t>>& joins) {
  MoveList& list = lists[skipped];
  list.count = 0;
  if (skipped == 0)
    generateAll(pos, list);
  else if (inCheck(pos))
    generateEvasions(pos, list);
  else
    generateCaptures(pos, list);
  for (uint64_t k = 0; k < list.count; ++k) {
    const Move m = list.entries[k].move;
    if (skipped == 0 && (moveCaptured(m) || movePromotion(m))) continue;
    if (skipped > 1 && !inCheck(pos) && moveTo(m) != moveTo(pos.undo[pos.undoCount - 1].move)) continue;
    if (!makeMove(pos, m)) continue;
    const uint32_t found = keys.find(fullKey(pos));
    if (found != PositionKeys::EMPTY)
      joins.push_back({from, found});
    else if (skipped < SKIPPED_PLIES)
      joinSuccessors(pos, skipped + 1, from, keys, lists, joins);
    unmakeMove(pos);
  }
}

// The piece of a game each position belongs to, named by its first index.
std::vector<uint32_t> gamePieces(const std::vector<TuningPosition>& all, int threads) {
  std::vector<uint64_t> keys(all.size());
  forChunks(threads, all.size(), [&](int, size_t begin, size_t end) {
    Evaluator e;
    for (size_t i = begin; i < end; ++i) {
      if (!e.set(FitPosition{all[i]})) std::exit(1);
      keys[i] = fullKey(*e.position);
    }
  });
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> chunkJoins(CHUNKS);
  PositionKeys table;
  table.build(keys, chunkJoins[0]);
  forChunks(threads, all.size(), [&](int chunk, size_t begin, size_t end) {
    Evaluator e;
    std::vector<MoveList> lists(SKIPPED_PLIES + 1);
    for (size_t i = begin; i < end; ++i) {
      if (!e.set(FitPosition{all[i]})) std::exit(1);
      joinSuccessors(*e.position, 0, uint32_t(i), table, lists.data(), chunkJoins[size_t(chunk)]);
    }
  });
  std::vector<uint32_t> piece(all.size());
  for (size_t i = 0; i < piece.size(); ++i) piece[i] = uint32_t(i);
  auto root = [&](uint32_t i) {
    while (piece[i] != i) i = piece[i] = piece[piece[i]];
    return i;
  };
  for (const auto& joins : chunkJoins) {
    for (const auto& [a, b] : joins) {
      const uint32_t ra = root(a), rb = root(b);
      if (ra != rb) piece[std::max(ra, rb)] = std::min(ra, rb);
    }
  }
  for (size_t i = 0; i < piece.size(); ++i) piece[i] = root(uint32_t(i));
  return piece;
}

// The tenth a game, or a piece of one, falls in: a fixed mix of its id or
// name, so the split does not follow the file's order.
size_t tenthOf(uint32_t game) {
  uint64_t x = game + 0x9e3779b97f4a7c15ull;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return (x ^ (x >> 31)) % HOLDOUT_EVERY;
}

// Every table entry the traces of the positions read.
void collectEntries(const std::vector<FitPosition>& positions, int threads, std::vector<const ScorePair*>& pairs,
                    std::vector<const int32_t*>& singles) {
  std::vector<std::vector<const ScorePair*>> chunkPairs(CHUNKS);
  std::vector<std::vector<const int32_t*>> chunkSingles(CHUNKS);
  forChunks(threads, positions.size(), [&](int chunk, size_t begin, size_t end) {
    Evaluator e;
    auto& p = chunkPairs[size_t(chunk)];
    auto& s = chunkSingles[size_t(chunk)];
    for (size_t i = begin; i < end; ++i) {
      if (!e.set(positions[i])) std::exit(1);
      evaluate(e.scratch, *e.position, *e.pawnTable, e.trace);
      for (const TracedEntry& entry : e.trace.entries) p.push_back(entry.entry);
      for (Color c : {WHITE, BLACK})
        for (int k = 0; k < e.trace.dangerInputCount[c]; ++k) s.push_back(e.trace.dangerInputs[c][k].weight);
      if (p.size() > 100000) {
        std::sort(p.begin(), p.end());
        p.erase(std::unique(p.begin(), p.end()), p.end());
      }
      if (s.size() > 100000) {
        std::sort(s.begin(), s.end());
        s.erase(std::unique(s.begin(), s.end()), s.end());
      }
    }
  });
  for (auto& p : chunkPairs) pairs.insert(pairs.end(), p.begin(), p.end());
  for (auto& s : chunkSingles) singles.insert(singles.end(), s.begin(), s.end());
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  std::sort(singles.begin(), singles.end());
  singles.erase(std::unique(singles.begin(), singles.end()), singles.end());
}

// Traces every position, checks the trace against evaluate, and turns it
// into a fit row; scores receives evaluate's White scores.
FitData buildRows(const std::vector<FitPosition>& positions, const EntryForms& forms, const std::vector<bool>& movable,
                  int threads, std::vector<int>& scores, std::vector<int32_t>& seen, TraceStats& stats) {
  std::vector<FitData> parts(CHUNKS);
  std::vector<TraceStats> chunkStats(CHUNKS);
  std::vector<std::vector<int32_t>> chunkSeen(CHUNKS, std::vector<int32_t>(WEIGHT_COUNT, 0));
  scores.assign(positions.size(), 0);
  const std::vector<double> installed(Weights.begin(), Weights.end());
  forChunks(threads, positions.size(), [&](int chunk, size_t begin, size_t end) {
    Evaluator e;
    FitData& part = parts[size_t(chunk)];
    TraceStats& st = chunkStats[size_t(chunk)];
    FormSum mid, endSum, danger;
    for (size_t i = begin; i < end; ++i) {
      if (!e.set(positions[i])) std::exit(1);
      const int plain = evaluate(e.scratch, *e.position, *e.pawnTable);
      evaluate(e.scratch, *e.position, *e.pawnTable, e.trace);
      const EvalTrace& t = e.trace;
      const int difference = std::abs(tracedEvaluation(t) - plain);
      st.mismatches += difference != 0;
      st.maxTraceDifference = std::max(st.maxTraceDifference, difference);
      scores[i] = e.whiteScore(plain);

      for (const TracedEntry& entry : t.entries) {
        const size_t k = forms.pairIndex(entry.entry);
        mid.add(forms.mid[k], entry.count, movable);
        endSum.add(forms.end[k], entry.count, movable);
      }
      FitRow row{};
      row.result = float(positions[i].labelled.result);
      row.phaseMid = float(t.phase) / 64;
      row.dangerFirst = uint32_t(part.dangers.size());
      for (Color c : {WHITE, BLACK}) {
        danger.constant = t.dangerBase[c];
        for (int k = 0; k < t.dangerInputCount[c]; ++k)
          danger.add(forms.single[forms.singleIndex(t.dangerInputs[c][k].weight)], t.dangerInputs[c][k].count, movable);
        const int32_t sign = c == WHITE ? 1 : -1;
        if (danger.touched.empty()) {
          const ScorePair penalty = kingDangerPenalty(int(danger.constant));
          mid.constant -= sign * penalty.mid;
          endSum.constant -= sign * penalty.end;
          danger.constant = 0;
          continue;
        }
        DangerForm form{int32_t(danger.constant), sign, uint32_t(part.dangerCoefficients.size()), 0};
        form.count = danger.flush(part.dangerCoefficients, chunkSeen[size_t(chunk)]);
        part.dangers.push_back(form);
        ++row.dangerCount;
      }
      const double blended = (double(mid.constant) * t.phase + double(endSum.constant) * (64 - t.phase)) / 64;
      row.base = float(blended + (t.stm == WHITE ? 20 : -20));
      row.first = uint32_t(part.coefficients.size());
      row.midCount = uint16_t(mid.flush(part.coefficients, chunkSeen[size_t(chunk)]));
      row.endCount = uint16_t(endSum.flush(part.coefficients, chunkSeen[size_t(chunk)]));
      part.rows.push_back(row);
      st.maxFormDifference =
          std::max(st.maxFormDifference, std::abs(whiteRowScore(part.rows.back(), part, installed) - scores[i]));
    }
  });
  FitData data;
  seen.assign(WEIGHT_COUNT, 0);
  for (int chunk = 0; chunk < CHUNKS; ++chunk) {
    data.append(parts[size_t(chunk)]);
    parts[size_t(chunk)] = FitData{};
    for (int w = 0; w < WEIGHT_COUNT; ++w) seen[size_t(w)] += chunkSeen[size_t(chunk)][size_t(w)];
    stats.mismatches += chunkStats[size_t(chunk)].mismatches;
    stats.maxTraceDifference = std::max(stats.maxTraceDifference, chunkStats[size_t(chunk)].maxTraceDifference);
    stats.maxFormDifference = std::max(stats.maxFormDifference, chunkStats[size_t(chunk)].maxFormDifference);
  }
  return data;
}

// Adam over the full training set: every pass computes the exact gradient
// of the mean squared error for every free weight, then moves each by the
// rate scaled by its running first and second moments.
struct Adam {
  std::vector<double> m = std::vector<double>(WEIGHT_COUNT, 0);
  std::vector<double> v = std::vector<double>(WEIGHT_COUNT, 0);
  int step = 0;
  static constexpr double B1 = 0.9, B2 = 0.999, EPSILON = 1e-12;

  void update(std::vector<double>& w, const std::vector<double>& gradient, const std::vector<bool>& free, double rate) {
    ++step;
    const double c1 = 1 - std::pow(B1, step), c2 = 1 - std::pow(B2, step);
    for (size_t i = 0; i < w.size(); ++i) {
      if (!free[i]) continue;
      m[i] = B1 * m[i] + (1 - B1) * gradient[i];
      v[i] = B2 * v[i] + (1 - B2) * gradient[i] * gradient[i];
      w[i] -= rate * (m[i] / c1) / (std::sqrt(v[i] / c2) + EPSILON);
    }
  }
};

// The error of the rows order[0, count) at w and its gradient, both means
// over those rows. The rows are cut into CHUNKS slices and the slices' sums
// are added in slice order, so the result is the same on any number of
// threads.
double errorAndGradient(const FitData& data, const uint32_t* order, size_t count, const std::vector<double>& w,
                        double K, int threads, std::vector<std::vector<double>>& chunkGradients,
                        std::vector<double>& gradient) {
  std::vector<double> chunkErrors(CHUNKS, 0);
  const double scale = K * LN10 / 400;
  forChunks(threads, count, [&](int chunk, size_t begin, size_t end) {
    std::vector<double>& g = chunkGradients[size_t(chunk)];
    std::fill(g.begin(), g.end(), 0.0);
    double error = 0;
    for (size_t r = begin; r < end; ++r) {
      const FitRow& row = data.rows[order[r]];
      const double sigma = logistic(K, whiteRowScore(row, data, w));
      const double diff = row.result - sigma;
      error += diff * diff;
      const double ds = -2 * diff * sigma * (1 - sigma) * scale;
      const Coefficient* c = data.coefficients.data() + row.first;
      const double dMid = ds * row.phaseMid, dEnd = ds * (1 - row.phaseMid);
      for (uint32_t i = 0; i < row.midCount; ++i) g[c[i].weight] += dMid * c[i].count;
      c += row.midCount;
      for (uint32_t i = 0; i < row.endCount; ++i) g[c[i].weight] += dEnd * c[i].count;
      for (uint32_t k = 0; k < row.dangerCount; ++k) {
        const DangerForm& form = data.dangers[row.dangerFirst + k];
        const double d = dangerAt(form, data, w);
        if (d <= DANGER_THRESHOLD) continue;
        const double dd = -ds * form.sign * (row.phaseMid * 2 * d / 720 + (1 - row.phaseMid) / 20);
        for (uint32_t i = 0; i < form.count; ++i) {
          const Coefficient& dc = data.dangerCoefficients[form.first + i];
          g[dc.weight] += dd * dc.count;
        }
      }
    }
    chunkErrors[size_t(chunk)] = error;
  });
  std::fill(gradient.begin(), gradient.end(), 0.0);
  double error = 0;
  for (int chunk = 0; chunk < CHUNKS; ++chunk) {
    error += chunkErrors[size_t(chunk)];
    for (int i = 0; i < WEIGHT_COUNT; ++i) gradient[size_t(i)] += chunkGradients[size_t(chunk)][size_t(i)];
  }
  const double n = double(std::max<size_t>(count, 1));
  for (double& g : gradient) g /= n;
  return error / n;
}

std::vector<uint32_t> identityOrder(size_t count) {
  std::vector<uint32_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = uint32_t(i);
  return order;
}

// The training rows in the order the mini-batches take them: a shuffle
// drawn from a fixed seed, the same on every run and machine.
std::vector<uint32_t> batchOrder(size_t count) {
  std::vector<uint32_t> order = identityOrder(count);
  uint64_t state = BATCH_SEED;
  for (size_t i = count; i > 1; --i) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    std::swap(order[i - 1], order[(z ^ (z >> 31)) % i]);
  }
  return order;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  printLine(line);
}

// Whether some parameter belongs to the term (a name without Mid_/End_).
bool knownTerm(std::string_view term) {
  return std::any_of(WeightParams.begin(), WeightParams.end(),
                     [&](const WeightParam& param) { return termOf(param) == term; });
}

// Reads the options into options. An option the fitter does not know, or
// one without its value, gives an empty error and the usage; a value out of
// its range gives an error that says what the option takes.
bool parseOptions(int argc, char** argv, Options& options, std::string& error) {
  auto whole = [&](const char* name, std::string_view text, int low, int high, int& value) {
    const std::optional<int> read = wholeNumber(text, low, high);
    if (!read)
      error = std::string(name) + " takes a whole number from " + std::to_string(low) +
              (high == INT_MAX ? " up" : " to " + std::to_string(high)) + ", not " + std::string(text);
    value = read.value_or(value);
    return read.has_value();
  };
  auto real = [&](const char* name, std::string_view text, bool zeroAllowed, double& value) {
    const std::optional<double> read = finiteNumber(text);
    const bool ok = read && (*read > 0 || (zeroAllowed && *read == 0));
    if (!ok)
      error = std::string(name) + " takes a number " + (zeroAllowed ? "from 0 up" : "above 0") + ", not " +
              std::string(text);
    value = ok ? *read : value;
    return ok;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--fit-king-danger") {
      options.fitKingDanger = true;
    } else if (arg == "--terms" && hasValue) {
      options.terms = splitTokens(argv[++i], ',');
      if (options.terms.empty()) {
        error = "--terms takes a list of terms, such as Pawn,Knight";
        return false;
      }
      for (const std::string& term : options.terms) {
        if (knownTerm(term)) continue;
        error = "--terms: the evaluation has no term " + term;
        return false;
      }
    } else if (arg == "--keep-material") {
      options.keepMaterial = true;
    } else if (arg == "--mirror-files") {
      options.mirrorFiles = true;
    } else if (arg == "--quiet-only") {
      options.quietOnly = true;
    } else if (arg == "--scale-only") {
      options.scaleOnly = true;
    } else if (arg == "--leaves") {
      options.leaves = true;
    } else if (arg == "--split-by-game") {
      options.splitByGame = true;
    } else if (arg == "--threads" && hasValue) {
      // More threads than chunks would find no work.
      if (!whole("--threads", argv[++i], 1, CHUNKS, options.threads)) return false;
    } else if (arg == "--passes" && hasValue) {
      if (!whole("--passes", argv[++i], 0, INT_MAX, options.passes)) return false;
    } else if (arg == "--rate" && hasValue) {
      if (!real("--rate", argv[++i], false, options.rate)) return false;
    } else if (arg == "--score-weight" && hasValue) {
      if (!real("--score-weight", argv[++i], true, options.scoreWeight)) return false;
      if (options.scoreWeight > 1) {
        error = "--score-weight takes a number from 0 to 1, not " + std::string(argv[i]);
        return false;
      }
    } else if (arg == "--batch" && hasValue) {
      if (!whole("--batch", argv[++i], 0, INT_MAX, options.batch)) return false;
    } else if (arg == "--l2" && hasValue) {
      if (!real("--l2", argv[++i], true, options.l2)) return false;
    } else if (arg == "--min-positions" && hasValue) {
      if (!whole("--min-positions", argv[++i], 0, INT_MAX, options.minPositions)) return false;
    } else if (arg == "--start" && hasValue) {
      options.start = argv[++i];
    } else if (arg == "--out" && hasValue) {
      options.out = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

// Whether the output file can be written, asked before the fit so that a
// long run does not end in nothing. A file that was not there is not left
// behind.
bool outputWritable(const std::string& fileName) {
  std::error_code unused;
  const bool existed = std::filesystem::exists(fileName, unused);
  if (!std::ofstream(fileName, std::ios::app)) return false;
  if (!existed) std::filesystem::remove(fileName, unused);
  return true;
}

long peakMemoryMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const bool help = argc == 2 && std::string_view(argv[1]) == "--help";
  std::string error;
  if (help || !parseOptions(argc, argv, options, error)) {
    if (!error.empty()) print("tavrik-fit: %s", error.c_str());
    print(
        "usage: tavrik-fit [--threads N (%d)] [--passes N (%d)] [--rate R (%g)] [--l2 L (%g)] "
        "[--min-positions N (%d)] [--score-weight W (0)] [--batch N (0)] [--fit-king-danger] [--leaves] [--quiet-only] [--split-by-game] [--mirror-files] [--keep-material] [--scale-only] [--terms T,T...] [--start FILE] [--out FILE (%s)] < positions",
        options.threads, options.passes, options.rate, options.l2, options.minPositions, options.out.c_str());
    return help ? 0 : 2;
  }
  const auto start = std::chrono::steady_clock::now();
  if (!outputWritable(options.out)) {
    print("tavrik-fit: cannot write %s", options.out.c_str());
    return 1;
  }
  initEngineTables();
  const std::vector<bool> movable = movableWeights(options);
  if (!options.start.empty()) {
    if (const std::optional<std::string> startError = startFrom(options.start, movable)) {
      print("tavrik-fit: %s", startError->c_str());
      return 1;
    }
  }

  std::vector<FitPosition> training, validation, heldOut;
  {
    std::vector<TuningPosition> all;
    if (!loadTuningPositions(std::cin, all)) return 1;
    std::vector<uint32_t> pieces;
    if (options.splitByGame) {
      const auto joinStart = std::chrono::steady_clock::now();
      pieces = gamePieces(all, options.threads);
      std::vector<uint32_t> size(all.size(), 0);
      for (uint32_t p : pieces) ++size[p];
      const size_t count = size_t(std::count_if(size.begin(), size.end(), [](uint32_t n) { return n > 0; }));
      print("games pieced together: %zu pieces, %.1f positions each, the largest %u (%.1f s)", count,
            double(all.size()) / double(count), *std::max_element(size.begin(), size.end()), secondsSince(joinStart));
    }
    // A position whose line names its game goes with its whole game.
    for (size_t i = 0; i < all.size(); ++i) {
      const size_t tenth = all[i].game != NO_GAME ? tenthOf(all[i].game)
                           : options.splitByGame  ? tenthOf(pieces[i])
                                                  : i % HOLDOUT_EVERY;
      std::vector<FitPosition>& part = tenth == HELD_OUT_TENTH                          ? heldOut
                                       : tenth == VALIDATION_TENTH && options.batch > 0 ? validation
                                                                                        : training;
      part.push_back(FitPosition{all[i]});
    }
  }
  print("positions: %zu training, %zu validating, %zu held out, %zu of them from %zu named games (%.1f s)",
        training.size(), validation.size(), heldOut.size(), countNamed(heldOut), countGames(heldOut),
        secondsSince(start));
  if (options.quietOnly || options.leaves) {
    const auto resolveStart = std::chrono::steady_clock::now();
    const size_t total = training.size() + validation.size() + heldOut.size();
    const size_t dropped = resolveQuiescence(training, options.leaves, options.threads) +
                           resolveQuiescence(validation, options.leaves, options.threads) +
                           resolveQuiescence(heldOut, options.leaves, options.threads);
    const double seconds = secondsSince(resolveStart);
    print("%s: %zu training, %zu validating, %zu held out; %zu dropped (%.1f s, %.0f positions/s)",
          options.leaves ? "quiescence leaves" : "quiet positions", training.size(), validation.size(), heldOut.size(),
          dropped, seconds, double(total) / seconds);
  }
  if (training.empty()) {
    print("tavrik-fit: no training positions");
    return 1;
  }

  std::vector<const ScorePair*> pairs;
  std::vector<const int32_t*> singles;
  collectEntries(training, options.threads, pairs, singles);
  // The validating positions become rows as well, which the mini-batch
  // schedule measures; their entries are probed with the training ones.
  collectEntries(validation, options.threads, pairs, singles);
  const EntryForms forms = probeEntries(std::move(pairs), std::move(singles));

  std::vector<int> trainingScores;
  std::vector<int32_t> seen;
  TraceStats stats;
  const auto traceStart = std::chrono::steady_clock::now();
  FitData data = buildRows(training, forms, movable, options.threads, trainingScores, seen, stats);
  const double traceSeconds = secondsSince(traceStart);
  print(
      "traces: %zu positions in %.1f s (%.0f positions/s), %zu coefficients; traced evaluation differs from "
      "evaluate in %lld positions (largest difference %d); the linear forms, without the integer truncation, "
      "differ by at most %.2f",
      data.rows.size(), traceSeconds, double(data.rows.size()) / traceSeconds, data.coefficients.size(),
      (long long)stats.mismatches, stats.maxTraceDifference, stats.maxFormDifference);

  std::vector<bool> free(WEIGHT_COUNT, false);
  int freeCount = 0, rareCount = 0;
  for (int w = 0; w < WEIGHT_COUNT; ++w) {
    if (!movable[size_t(w)] || seen[size_t(w)] == 0) continue;
    if (seen[size_t(w)] < options.minPositions) {
      ++rareCount;
      continue;
    }
    free[size_t(w)] = true;
    ++freeCount;
  }
  print("free weights: %d (%d more met in fewer than %d positions stay)", freeCount, rareCount, options.minPositions);
  if (freeCount == 0) {
    print("tavrik-fit: no weight is free to fit");
    return 1;
  }

  std::optional<double> fitted = fitLogisticScale(
      [&](double k) { return std::optional<double>(meanSquaredError(training, trainingScores, k, options.threads)); });
  const double K = *fitted;
  const std::vector<int32_t> defaults = Weights;
  const std::vector<int> heldOutScores = exactScores(heldOut, options.threads);
  const double heldOutBefore = meanSquaredError(heldOut, heldOutScores, K, options.threads);
  const double namedBefore = meanSquaredError(heldOut, heldOutScores, K, options.threads, true);
  print("K = %.6f; mean squared error before: training %.6f, held out %.6f, held-out named games %.6f", K,
        meanSquaredError(training, trainingScores, K, options.threads), heldOutBefore, namedBefore);
  // With --score-weight the training label of a position whose line carries
  // a search score is a blend of the game's result and the score's win
  // probability, on the scale that fits the scores to the results. The
  // errors reported stay those against the results.
  if (options.scoreWeight > 0) {
    const double scoreK = *fitLogisticScale(
        [&](double k) { return std::optional<double>(searchScoreError(training, k, options.threads)); });
    size_t blended = 0;
    for (size_t r = 0; r < training.size(); ++r) {
      const TuningPosition& p = training[r].labelled;
      if (p.score == NO_SCORE) continue;
      data.rows[r].result =
          float((1 - options.scoreWeight) * p.result + options.scoreWeight * logistic(scoreK, p.score));
      ++blended;
    }
    print(
        "search scores: %zu training positions blend %.2f of the score into the label; K = %.6f; the scores' "
        "error: training %.6f, held out %.6f",
        blended, options.scoreWeight, scoreK, searchScoreError(training, scoreK, options.threads),
        searchScoreError(heldOut, scoreK, options.threads));
  }

  std::vector<double> w(defaults.begin(), defaults.end());
  // With --mirror-files a free square and its mirror across the d/e line
  // share one value: they start at their mean and move by their mean
  // gradient.
  std::vector<std::pair<size_t, size_t>> mirrored;
  if (options.mirrorFiles) {
    for (const WeightParam& param : WeightParams) {
      if (param.count != 64) continue;
      for (int sq = 0; sq < 64; ++sq) {
        const size_t a = size_t(param.offset + sq), b = size_t(param.offset + (sq ^ 7));
        if ((sq & 7) < 4 && free[a] && free[b]) mirrored.push_back({a, b});
      }
    }
  }
  for (const auto& [a, b] : mirrored) w[a] = w[b] = (w[a] + w[b]) / 2;
  // With --keep-material every piece-square table keeps the mean of its
  // free entries, each weighed by the positions it appears in, so the fit
  // reshapes the tables without moving what a piece is worth on average.
  std::vector<std::vector<size_t>> materialGroups;
  for (const char* name : PieceSquareTables) {
    const WeightParam& param = WeightParams[findParam(name)];
    std::vector<size_t> group;
    for (int sq = 0; sq < 64; ++sq)
      if (free[size_t(param.offset + sq)]) group.push_back(size_t(param.offset + sq));
    materialGroups.push_back(group);
  }
  auto weightedMean = [&](const std::vector<size_t>& group, const std::vector<double>& values) {
    double sum = 0, count = 0;
    for (size_t i : group) {
      sum += double(seen[i]) * values[i];
      count += double(seen[i]);
    }
    return count > 0 ? sum / count : 0.0;
  };
  const std::vector<double> initial = w;
  std::vector<std::vector<double>> chunkGradients(CHUNKS, std::vector<double>(WEIGHT_COUNT, 0));
  std::vector<double> gradient(WEIGHT_COUNT, 0);
  Adam adam;
  // With --scale-only the free entries of each parameter keep their shape:
  // they move together as start value x (1 + u / the largest start size),
  // and u descends, so one step moves the largest entry by about the rate.
  std::vector<std::vector<size_t>> shapes;
  std::vector<const char*> shapeNames;
  std::vector<double> shapeUnits;
  for (const WeightParam& param : WeightParams) {
    if (!options.scaleOnly) break;
    std::vector<size_t> shape;
    double unit = 0;
    for (int k = 0; k < param.count; ++k) {
      const size_t i = size_t(param.offset + k);
      if (!free[i]) continue;
      shape.push_back(i);
      unit = std::max(unit, std::abs(initial[i]));
    }
    if (unit == 0) continue;
    shapes.push_back(shape);
    shapeNames.push_back(param.name);
    shapeUnits.push_back(unit);
  }
  std::vector<double> shapeSteps(shapes.size(), 0), shapeGradient(shapes.size(), 0);
  const std::vector<bool> everyShape(shapes.size(), true);
  Adam shapeAdam;
  // One descent step from the gradient of the error, at the given rate.
  auto step = [&](double rate) {
    for (int i = 0; i < WEIGHT_COUNT; ++i) gradient[size_t(i)] += 2 * options.l2 * (w[size_t(i)] - defaults[size_t(i)]);
    for (const auto& [a, b] : mirrored) gradient[a] = gradient[b] = (gradient[a] + gradient[b]) / 2;
    if (options.scaleOnly) {
      for (size_t t = 0; t < shapes.size(); ++t) {
        shapeGradient[t] = 0;
        for (size_t i : shapes[t]) shapeGradient[t] += gradient[i] * initial[i] / shapeUnits[t];
      }
      shapeAdam.update(shapeSteps, shapeGradient, everyShape, rate);
      for (size_t t = 0; t < shapes.size(); ++t)
        for (size_t i : shapes[t]) w[i] = initial[i] * (1 + shapeSteps[t] / shapeUnits[t]);
    } else {
      adam.update(w, gradient, free, rate);
    }
    for (const std::vector<size_t>& group : materialGroups) {
      if (!options.keepMaterial) break;
      const double shift = weightedMean(group, w) - weightedMean(group, initial);
      for (size_t i : group) w[i] -= shift;
    }
  };
  const size_t rowCount = data.rows.size();
  int passesRun = 0;
  const auto fitStart = std::chrono::steady_clock::now();
  if (options.batch == 0) {
    const std::vector<uint32_t> order = identityOrder(rowCount);
    for (int pass = 1; pass <= options.passes; ++pass) {
      const double error =
          errorAndGradient(data, order.data(), rowCount, w, K, options.threads, chunkGradients, gradient);
      step(options.rate);
      ++passesRun;
      if (pass % 50 == 0 || pass == 1)
        print("pass %d: training error %.6f (%.1f s)", pass, error, secondsSince(fitStart));
    }
  } else {
    // Mini-batches of the shuffled training rows, one epoch a pass; the
    // rate falls when an epoch leaves the validating error above its best,
    // and the weights of the best epoch are kept.
    std::vector<int> unusedScores;
    std::vector<int32_t> unusedSeen;
    TraceStats unusedStats;
    const FitData validationData =
        buildRows(validation, forms, movable, options.threads, unusedScores, unusedSeen, unusedStats);
    const std::vector<uint32_t> validationOrder = identityOrder(validationData.rows.size());
    std::vector<double> bestWeights = w;
    const std::vector<uint32_t> order = batchOrder(rowCount);
    std::vector<double> unusedGradient(WEIGHT_COUNT, 0);
    double rate = options.rate;
    double best = errorAndGradient(validationData, validationOrder.data(), validationOrder.size(), w, K,
                                   options.threads, chunkGradients, unusedGradient);
    print("validating error at the start: %.6f", best);
    int drops = 0;
    for (int epoch = 1; epoch <= options.passes && drops < RATE_DROPS; ++epoch) {
      double sum = 0;
      for (size_t begin = 0; begin < rowCount; begin += size_t(options.batch)) {
        const size_t count = std::min(rowCount - begin, size_t(options.batch));
        sum += double(count) *
               errorAndGradient(data, order.data() + begin, count, w, K, options.threads, chunkGradients, gradient);
        step(rate);
      }
      ++passesRun;
      const double validationError = errorAndGradient(validationData, validationOrder.data(), validationOrder.size(), w,
                                                      K, options.threads, chunkGradients, unusedGradient);
      print("epoch %d: training error %.6f, validating %.6f at rate %g (%.1f s)", epoch, sum / double(rowCount),
            validationError, rate, secondsSince(fitStart));
      if (validationError >= best * (1 - RATE_MIN_GAIN)) {
        rate *= RATE_DECAY;
        ++drops;
      }
      if (validationError < best) {
        best = validationError;
        bestWeights = w;
      }
    }
    w = bestWeights;
  }
  const double fitSeconds = secondsSince(fitStart);
  if (options.scaleOnly) {
    std::string scales;
    for (size_t t = 0; t < shapes.size(); ++t) {
      char part[64];
      std::snprintf(part, sizeof part, " %s %.2f", shapeNames[t], 1 + shapeSteps[t] / shapeUnits[t]);
      scales += part;
    }
    print("scales:%s", scales.c_str());
  }

  std::vector<int32_t> result = defaults;
  for (int i = 0; i < WEIGHT_COUNT; ++i)
    if (free[size_t(i)]) result[size_t(i)] = int32_t(std::lround(w[size_t(i)]));
  if (!writeWeights(result, options.out)) {
    print("tavrik-fit: cannot write %s", options.out.c_str());
    return 1;
  }

  buildEvalTables(result);
  const std::vector<int> trainingAfter = exactScores(training, options.threads);
  const std::vector<int> heldOutAfter = exactScores(heldOut, options.threads);
  const double heldOutError = meanSquaredError(heldOut, heldOutAfter, K, options.threads);
  const double namedAfter = meanSquaredError(heldOut, heldOutAfter, K, options.threads, true);
  print(
      "mean squared error after, K = %.6f: training %.6f, held out %.6f (%+.2f%%), held-out named games %.6f "
      "(%+.2f%%)",
      K, meanSquaredError(training, trainingAfter, K, options.threads), heldOutError,
      100 * (heldOutError - heldOutBefore) / heldOutBefore, namedAfter,
      namedBefore > 0 ? 100 * (namedAfter - namedBefore) / namedBefore : 0.0);
  // The search's margins are set for the evaluation's present scale: how
  // far the fit moved it, as the mean size of the held-out evaluations and
  // the piece-square tables' means over the positions their free entries
  // appear in.
  auto meanSize = [](const std::vector<int>& scores) {
    double sum = 0;
    for (int score : scores) sum += std::abs(score);
    return scores.empty() ? 0.0 : sum / double(scores.size());
  };
  std::string tableMeans;
  const std::vector<double> fittedValues(result.begin(), result.end());
  for (size_t t = 0; t < materialGroups.size(); ++t) {
    char part[64];
    std::snprintf(part, sizeof part, " %s %.1f>%.1f", PieceSquareTables[t], weightedMean(materialGroups[t], initial),
                  weightedMean(materialGroups[t], fittedValues));
    tableMeans += part;
  }
  print("scale: mean |evaluation| held out %.1f before, %.1f after;%s", meanSize(heldOutScores), meanSize(heldOutAfter),
        tableMeans.c_str());
  std::optional<double> refitted = fitLogisticScale(
      [&](double k) { return std::optional<double>(meanSquaredError(training, trainingAfter, k, options.threads)); });
  print("K refitted = %.6f: held out %.6f", *refitted,
        meanSquaredError(heldOut, heldOutAfter, *refitted, options.threads));
  const double perPass = passesRun ? fitSeconds / passesRun : 0;
  print("fit: %d passes in %.1f s, %.3f s a pass (%.0f positions/s), %d threads; peak memory %ld MB; total %.1f s",
        passesRun, fitSeconds, perPass, perPass > 0 ? double(data.rows.size()) / perPass : 0.0, options.threads,
        peakMemoryMegabytes(), secondsSince(start));
  print("weights written to %s", options.out.c_str());
  return 0;
}
