// Plays the engine against itself at fixed node counts and writes the quiet
// positions of the games, labelled with each game's result, in the tuner's
// text form with the game's id and the search score:
//
//   tavrik-selfplay --games N [--first G] [--workers W] [--seed S] [--nodes-scale M] [--weights FILE] > positions.fen
//
// Every game is a function of its id, the seed, the node scale and the
// weights alone, so the output is the same, byte for byte, on any machine
// and for any number of workers, and the games [0, N) are the games [0, N')
// followed by [N', N).
//
// Games 2p and 2p + 1 play the opening of pair p with colours reversed: one
// side searches M * BaseNodes[p % 6] nodes a move, the other a quarter more;
// the node scale M is 1 unless given.
// The opening is eight random plies drawn from a generator seeded by the
// seed and p, redrawn until a search of OPENING_CHECK_NODES scores it within
// OPENING_MAX_SCORE centipawns. Each side has its own Searcher and its own
// 16 MB table, both cleared before every game, and searches on one thread.
//
// A game ends by the rules (mate, stalemate, repetition, fifty moves, dead
// position) or by adjudication on the scores of the searches: a win once
// both sides have scored at least WIN_SCORE for the same side over
// WIN_PLIES plies, a draw from move DRAW_MOVE on once the scores have stayed
// within DRAW_SCORE over DRAW_PLIES plies, and a draw at move MAX_MOVE.
//
// A position is written where a side was about to move, from the
// SKIPPED_PLIES-th ply of the game on, when the side to move is not in
// check, the move played is neither a capture nor a promotion and its score
// is not a mate score; a position met before in the same game is not
// written again. A line is the result from White's side ("1", "=" or "0"),
// a space, the FEN, " # ", the game's id, a space, and the score in
// centipawns from White's side.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/gameresult.h"
#include "board/movegen.h"
#include "board/movetext.h"
#include "board/platform.h"
#include "board/position.h"
#include "eval/pawns.h"
#include "eval/tables.h"
#include "eval/weights.h"
#include "search/searcher.h"
#include "search/think.h"
#include "search/tt.h"
#include "uci/search_commands.h"
#include "uci/startup.h"

namespace {

constexpr uint32_t BaseNodes[] = {6000, 8000, 10000, 12000, 16000, 20000};
constexpr int OPENING_PLIES = 8;
constexpr uint32_t OPENING_CHECK_NODES = 20000;
constexpr int OPENING_MAX_SCORE = 100;
constexpr int WIN_SCORE = 1000;
constexpr int WIN_PLIES = 10;
constexpr int DRAW_MOVE = 40;
constexpr int DRAW_SCORE = 8;
constexpr int DRAW_PLIES = 12;
constexpr int MAX_MOVE = 150;
constexpr int SKIPPED_PLIES = 8;
// The node scale keeps the larger side's count, 5/4 of the largest base
// count times the scale, within 32 bits.
constexpr uint64_t MAX_NODES_SCALE = 1000;

struct Options {
  uint64_t first = 0;
  uint64_t games = 0;
  int workers = 1;
  uint64_t seed = 1;
  uint32_t nodesScale = 1;
  std::string weights;  // empty: the built-in defaults
};

// splitmix64: a small generator whose stream depends on its seed alone.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
};

std::vector<Move> legalMoves(Position& pos) {
  MoveList list;
  generateAll(pos, list);
  std::vector<Move> legal;
  for (uint64_t i = 0; i < list.count; ++i) {
    if (!makeMove(pos, list.entries[i].move)) continue;
    unmakeMove(pos);
    legal.push_back(list.entries[i].move);
  }
  return legal;
}

// Whether a legal en-passant capture is on.
bool enPassantLegal(Position& pos) {
  if (pos.epSquare == NO_SQUARE) return false;
  for (Move m : legalMoves(pos))
    if (moveTo(m) == Square(pos.epSquare) && typeOf(movePiece(m)) == PAWN && moveCaptured(m)) return true;
  return false;
}

// The position's FEN, as the training file writes it: the en-passant
// square only when a capture there is legal.
std::string fenOf(Position& pos, int moveNumber) {
  static constexpr char Letters[PIECE_CODES + 1] = "..PpNnBbRrQqKk";
  std::string fen;
  for (int row = 0; row < 8; ++row) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      const Piece code = pos.board[row * 8 + file];
      if (code == NO_PIECE) {
        ++empty;
        continue;
      }
      if (empty) fen += char('0' + empty);
      empty = 0;
      fen += Letters[code];
    }
    if (empty) fen += char('0' + empty);
    if (row < 7) fen += '/';
  }
  fen += pos.stm == WHITE ? " w " : " b ";
  std::string rights;
  if (pos.castling & WHITE_OO) rights += 'K';
  if (pos.castling & WHITE_OOO) rights += 'Q';
  if (pos.castling & BLACK_OO) rights += 'k';
  if (pos.castling & BLACK_OOO) rights += 'q';
  fen += rights.empty() ? "-" : rights;
  fen += ' ';
  fen += enPassantLegal(pos) ? squareText(pos.epSquare) : "-";
  return fen + ' ' + std::to_string(pos.fifty) + ' ' + std::to_string(moveNumber);
}

// One side of the games: a Searcher and its own table, which is swapped
// into the engine's one table for the side's searches.
struct Side {
  std::unique_ptr<Searcher> searcher = std::make_unique<Searcher>();
  TTable table{};
};

bool allocateTable(Side& side) {
  TT = TTable{};
  if (!allocateClusters(TT_BENCH_CLUSTERS)) return false;
  side.table = TT;
  return true;
}

// A new game starts from what a new process has: an empty table, cleared
// ordering tables and an empty pawn cache. The cache keeps its entries over
// ucinewgame, and an entry of another structure can pass its key check, so
// a kept cache would make a game depend on the games played before it.
void newGame(Side& side) {
  TT = side.table;
  newGameCommand(*side.searcher);
  side.table = TT;
  std::memset(&side.searcher->pawnTable, 0, sizeof side.searcher->pawnTable);
}

// A silent search of pos at a fixed node count with the side's Searcher
// and table; the score of the last finished iteration, from the side to
// move's point of view, and the move to play. False when the position has
// no search to make (a single legal move): the move is then that one.
bool searchMove(Side& side, const Position& pos, uint32_t nodes, Move& best, int& score) {
  Searcher& s = *side.searcher;
  TT = side.table;
  ++TT.generation;
  s.position = pos;
  SearchLimits limits;
  limits.nodeLimit = nodes;
  s.isMain = true;
  beginSearch(s, nowMs(), false, true);
  prepareSearch(s, limits);
  SearchAnswer answer;
  const bool searched = !answerAtOnce(s, s.limits, answer);
  if (searched) think(s, answer);
  side.table = TT;
  best = answer.best;
  score = s.shownLines[0].score;
  return searched && s.rootDepth > 1;
}

bool isMate(int score) { return score > NON_MATE_LIMIT || score < -NON_MATE_LIMIT; }

// The opening of a pair: random plies until one scores level enough.
Position openingOf(Side& side, uint64_t seed, uint64_t pair) {
  Random random{seed * 0x2545f4914f6cdd1dull + pair};
  auto pos = std::make_unique<Position>();
  while (true) {
    setStartPosition(*pos);
    bool playable = true;
    for (int ply = 0; ply < OPENING_PLIES && playable; ++ply) {
      const std::vector<Move> legal = legalMoves(*pos);
      playable = !legal.empty();
      if (playable) makeMove(*pos, legal[random.next() % legal.size()]);
    }
    if (!playable || legalMoves(*pos).empty()) continue;
    newGame(side);
    Move best;
    int score;
    if (searchMove(side, *pos, OPENING_CHECK_NODES, best, score) && std::abs(score) <= OPENING_MAX_SCORE) return *pos;
  }
}

const char* labelOf(const std::string& result) {
  if (result == "1-0") return "1";
  if (result == "0-1") return "0";
  return "=";
}

// Plays game g and writes its kept positions to out.
void playGame(Side sides[2], const Options& o, uint64_t g, std::string& out) {
  const uint64_t pair = g / 2;
  const Position opening = openingOf(sides[0], o.seed, pair);
  const uint32_t base = o.nodesScale * BaseNodes[pair % std::size(BaseNodes)];
  // Side 0 searches base nodes and plays White in the pair's first game.
  const uint32_t nodes[2] = {base, base * 5 / 4};
  const int whiteSide = int(g & 1);
  newGame(sides[0]);
  newGame(sides[1]);

  auto game = std::make_unique<Position>(opening);
  std::vector<std::string> kept;
  std::vector<std::string> keptKeys;
  std::vector<int> scores;
  int moveNumber = 1 + OPENING_PLIES / 2;
  int winPlies = 0, winSign = 0, drawPlies = 0;
  std::string result;
  for (int ply = 0;; ++ply) {
    std::string comment;
    int legalCount;
    Move legal;
    if (gameResult(*game, result, comment, legalCount, legal)) break;
    if (moveNumber >= MAX_MOVE) {
      result = "1/2-1/2";
      break;
    }
    const int side = game->stm == WHITE ? whiteSide : 1 - whiteSide;
    Move best;
    int score;
    const bool scored = searchMove(sides[side], *game, nodes[side], best, score);
    const int white = game->stm == WHITE ? score : -score;
    if (scored && std::abs(white) >= WIN_SCORE && (white > 0 ? 1 : -1) == winSign) {
      ++winPlies;
    } else {
      winSign = scored && std::abs(white) >= WIN_SCORE ? (white > 0 ? 1 : -1) : 0;
      winPlies = winSign != 0;
    }
    drawPlies = scored && moveNumber >= DRAW_MOVE && std::abs(white) <= DRAW_SCORE ? drawPlies + 1 : 0;

    const std::string fen = fenOf(*game, moveNumber);
    const std::string key = fen.substr(0, fen.rfind(' ', fen.rfind(' ') - 1));
    if (ply >= SKIPPED_PLIES && scored && !isMate(score) && !inCheck(*game) && isQuiet(best) &&
        std::find(keptKeys.begin(), keptKeys.end(), key) == keptKeys.end()) {
      kept.push_back(fen);
      keptKeys.push_back(key);
      scores.push_back(white);
    }
    if (!makeMove(*game, best)) std::abort();
    if (game->stm == WHITE) ++moveNumber;
    if (winPlies >= WIN_PLIES) {
      result = winSign > 0 ? "1-0" : "0-1";
      break;
    }
    if (drawPlies >= DRAW_PLIES) {
      result = "1/2-1/2";
      break;
    }
  }
  const char* label = labelOf(result);
  for (size_t i = 0; i < kept.size(); ++i)
    out += std::string(label) + ' ' + kept[i] + " # " + std::to_string(g) + ' ' + std::to_string(scores[i]) + '\n';
}

// Plays the games first + worker, first + worker + workers, ... in order
// and writes their lines to the file.
bool playShare(const Options& o, int worker, const std::string& fileName) {
  Side sides[2];
  if (!allocateTable(sides[0]) || !allocateTable(sides[1])) return false;
  std::FILE* file = std::fopen(fileName.c_str(), "w");
  if (!file) return false;
  std::string out;
  for (uint64_t g = o.first + uint64_t(worker); g < o.first + o.games; g += uint64_t(o.workers)) {
    out.clear();
    playGame(sides, o, g, out);
    // An empty game still writes its end mark, so the merge knows it.
    out += "# " + std::to_string(g) + '\n';
    if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) return false;
  }
  return std::fclose(file) == 0;
}

// Writes the workers' files to standard output in the order of the games,
// without the end marks.
bool merge(const Options& o, const std::vector<std::string>& fileNames) {
  std::vector<std::ifstream> files;
  for (const std::string& name : fileNames) files.emplace_back(name);
  std::string line;
  for (uint64_t g = o.first; g < o.first + o.games; ++g) {
    std::ifstream& in = files[size_t((g - o.first) % uint64_t(o.workers))];
    const std::string mark = "# " + std::to_string(g);
    while (true) {
      if (!std::getline(in, line)) return false;
      if (line == mark) break;
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fputc('\n', stdout);
    }
  }
  return std::fflush(stdout) == 0;
}

bool readNumber(const char* text, uint64_t& value) {
  char* end;
  value = std::strtoull(text, &end, 10);
  return *text >= '0' && *text <= '9' && *end == '\0';
}

bool parseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    uint64_t n = 0;
    if (arg == "--weights") {
      o.weights = value;
    } else if (!readNumber(value, n)) {
      return false;
    } else if (arg == "--games") {
      o.games = n;
    } else if (arg == "--first") {
      o.first = n;
    } else if (arg == "--seed") {
      o.seed = n;
    } else if (arg == "--nodes-scale" && n >= 1 && n <= MAX_NODES_SCALE) {
      o.nodesScale = uint32_t(n);
    } else if (arg == "--workers" && n >= 1 && n <= 256) {
      o.workers = int(n);
    } else {
      return false;
    }
  }
  return o.games > 0;
}

// Sets the weights from a file of weight lines, over the built-in defaults.
bool loadWeights(const std::string& fileName) {
  std::ifstream in(fileName);
  if (!in) return false;
  std::string line;
  while (readLine(in, line)) {
    line.erase(std::remove_if(line.begin(), line.end(), [](char c) { return c == '"' || c == ','; }), line.end());
    applyWeightLine(line);
  }
  buildEvalTables(Weights);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parseOptions(argc, argv, o)) {
    std::printf(
        "usage: tavrik-selfplay --games N [--first G (0)] [--workers W (1)] [--seed S (1)] [--nodes-scale M (1, "
        "up to %d)] [--weights FILE]\n",
        int(MAX_NODES_SCALE));
    return 2;
  }
  initEngineTables();
  if (!o.weights.empty() && !loadWeights(o.weights)) {
    std::printf("cannot read %s\n", o.weights.c_str());
    return 1;
  }
  char folder[] = "/tmp/tavrik-selfplay-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::vector<std::string> fileNames;
  std::vector<pid_t> children;
  for (int w = 0; w < o.workers; ++w) {
    fileNames.push_back(std::string(folder) + "/worker-" + std::to_string(w));
    const pid_t child = fork();
    if (child < 0) return 1;
    if (child == 0) _exit(playShare(o, w, fileNames.back()) ? 0 : 1);
    children.push_back(child);
  }
  bool ok = true;
  for (pid_t child : children) {
    int status = 0;
    ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  ok = ok && merge(o, fileNames);
  for (const std::string& name : fileNames) std::remove(name.c_str());
  rmdir(folder);
  return ok ? 0 : 1;
}
