#include "tablebase/table_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace {

// The number that starts a table of each kind, read little-endian.
constexpr uint32_t WDL_MAGIC = 0x5d23e871;
constexpr uint32_t DTZ_MAGIC = 0xa50c66d7;
// A table's size is 16 more than a multiple of 64; the prober refuses other
// sizes itself, with a line on each output stream.
constexpr uint64_t TABLE_SIZE_STEP = 64;
constexpr uint64_t TABLE_SIZE_REST = 16;

// The prober's piece codes: 1 to 6 for the white pawn, knight, bishop, rook,
// queen and king, 8 more for the black ones.
constexpr int PIECE_CODES = 16;
constexpr int BLACK_CODE = 8;
constexpr int PAWN_CODE = 1;
constexpr int MAX_TABLE_PIECES = 7;
// The letters of the piece codes in a table's name.
constexpr char PieceLetters[] = " PNBRQK";

// The files of a pawn table: one encoding per file of the leading pawn, a to d.
constexpr int PAWN_TABLE_FILES = 4;

// Placements the prober counts for the leading group of a table without
// pawns: the two kings, or three pieces that each stand alone.
constexpr uint64_t KINGS_LEAD_PLACEMENTS = 462;
constexpr uint64_t THREE_LEAD_PLACEMENTS = 31332;

// Fields of a compressed table's header: the flag of a table that holds one
// value, the flag of a distance table that maps its values, and that its map
// has 16-bit entries.
constexpr unsigned CONSTANT_TABLE = 0x80;
constexpr unsigned DTZ_MAPPED = 0x02;
constexpr unsigned DTZ_WIDE_MAP = 0x10;
// The prober keeps a symbol's value count less one in a byte, reads codes of
// at most 32 bits with a 64-bit window, takes fewer than 4096 symbols, a
// block index in an int and a block offset in a 64-bit word.
constexpr unsigned MAX_SYMBOL_VALUES = 256;
constexpr unsigned MAX_CODE_LENGTH = 32;
constexpr unsigned MAX_SYMBOLS = 4096;
constexpr unsigned MAX_INDEX_BITS = 31;
constexpr unsigned MAX_BLOCK_BITS = 31;
// A symbol whose right half is this stands for one value.
constexpr unsigned SINGLE_VALUE = 0xfff;
// Win/draw/loss values run from 0 (loss) to 4 (win).
constexpr unsigned MAX_WDL_VALUE = 4;
// Each entry of the index table: a block number and an offset in it.
constexpr uint64_t INDEX_ENTRY_BYTES = 6;
constexpr uint64_t DATA_ALIGNMENT = 64;

struct Material {
  std::array<int, PIECE_CODES> count{};
  int pieces = 0;
  bool pawns = false;
  bool symmetric = true;
  // Without pawns: only the kings stand alone, so they lead the index.
  bool kingsLead = false;
  // With pawns: the code of the leading pawns and the sizes of the leading
  // group and the other side's group, as the prober orders them.
  int leadCode = PAWN_CODE;
  int lead[2] = {0, 0};
};

// The material of a name such as "KRvKP": white's pieces, 'v', black's,
// each side with one king first.
bool parseMaterial(const std::string& name, Material& m) {
  const size_t v = name.find_first_of("vV");
  if (v == std::string::npos) return false;
  for (int side = 0; side < 2; ++side) {
    const std::string pieces = side == 0 ? name.substr(0, v) : name.substr(v + 1);
    if (pieces.empty() || std::toupper(static_cast<unsigned char>(pieces[0])) != 'K') return false;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const char letter = char(std::toupper(static_cast<unsigned char>(pieces[i])));
      const char* found = std::find(PieceLetters + 1, PieceLetters + 6, letter);
      if ((i > 0) != (found != PieceLetters + 6)) return false;  // a king first, then no other king
      ++m.count[(found - PieceLetters) | (side ? BLACK_CODE : 0)];
      ++m.pieces;
    }
  }
  if (m.pieces > MAX_TABLE_PIECES) return false;
  int alone = 0;
  for (int code = 0; code < BLACK_CODE; ++code) {
    m.symmetric &= m.count[code] == m.count[code | BLACK_CODE];
    alone += (m.count[code] == 1) + (m.count[code | BLACK_CODE] == 1);
  }
  const int white = m.count[PAWN_CODE], black = m.count[PAWN_CODE | BLACK_CODE];
  m.pawns = white + black > 0;
  m.kingsLead = !m.pawns && alone == 2;
  // The side with pawns leads; of two, the one with fewer, white when equal.
  const bool blackLeads = black > 0 && (white == 0 || white > black);
  m.leadCode = blackLeads ? (PAWN_CODE | BLACK_CODE) : PAWN_CODE;
  m.lead[0] = blackLeads ? black : white;
  m.lead[1] = blackLeads ? white : black;
  return true;
}

struct Bytes {
  const uint8_t* data;
  uint64_t size;

  bool has(uint64_t at, uint64_t n) const { return at <= size && n <= size - at; }
  unsigned u8(uint64_t at) const { return data[at]; }
  unsigned le16(uint64_t at) const { return data[at] | unsigned(data[at + 1]) << 8; }
  uint32_t le32(uint64_t at) const { return le16(at) | uint32_t(le16(at + 2)) << 16; }
  uint32_t be32(uint64_t at) const {
    return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
  }
  uint64_t be64(uint64_t at) const { return uint64_t(be32(at)) << 32 | be32(at + 4); }
};

uint64_t binomial(int n, int k) {
  if (k < 0 || n < k) return 0;
  uint64_t r = 1;
  for (int i = 0; i < k; ++i) r = r * uint64_t(n - i) / uint64_t(i + 1);
  return r;
}

// Placements of a leading group of k like pawns whose leader stands on the
// given file (a to d): the leader on the second to seventh rank, the other
// k - 1 among the 49 - 12 file - 2 rank pawn squares that follow it in the
// prober's order.
uint64_t leadingPawnPlacements(int k, int file) {
  uint64_t sum = 0;
  for (int rank = 1; rank <= 6; ++rank) sum += binomial(49 - 12 * file - 2 * rank, k - 1);
  return sum;
}

// The position count of one encoding record (its order nibbles and piece
// codes at the given shift), for the leading pawn on the given file in pawn
// tables; 0 when the pieces do not match the material or an order is out
// of range. Like pieces stand together, since the prober fills all squares
// of a piece at once, and the leading group is the one the prober's index
// needs: the kings, three single pieces or the leading pawns.
uint64_t encodingPositions(const Material& m, const Bytes& b, uint64_t at, int shift, int file) {
  const int morePawns = m.pawns && m.lead[1] > 0;
  int codes[MAX_TABLE_PIECES];
  std::array<int, PIECE_CODES> seen{};
  for (int i = 0; i < m.pieces; ++i) {
    codes[i] = int(b.u8(at + 1 + morePawns + i) >> shift) & (PIECE_CODES - 1);
    if (i > 0 && codes[i] != codes[i - 1] && seen[codes[i]]) return 0;
    ++seen[codes[i]];
  }
  if (seen != m.count) return 0;

  int leadSize = m.lead[0];
  if (m.pawns) {
    for (int i = 0; i < m.lead[0] + m.lead[1]; ++i)
      if (codes[i] != (i < m.lead[0] ? m.leadCode : m.leadCode ^ BLACK_CODE)) return 0;
  } else {
    leadSize = m.kingsLead ? 2 : 3;
    for (int i = 0; i < leadSize; ++i)
      if (m.count[codes[i]] != 1) return 0;
  }

  // The groups after the leading ones: runs of like pieces.
  int norm[MAX_TABLE_PIECES] = {};
  int k = norm[0] = leadSize;
  if (morePawns) {
    norm[k] = m.lead[1];
    k += m.lead[1];
  }
  int groups = 0;
  for (int i = k; i < m.pieces; i += norm[i], ++groups)
    for (int j = i; j < m.pieces && codes[j] == codes[i]; ++j) ++norm[i];

  // The order nibbles place the leading group (and the other side's pawns)
  // among the groups; each must name one of them.
  const int items = 1 + morePawns + groups;
  const int order = int(b.u8(at) >> shift) & 0x0f;
  const int order2 = morePawns ? int(b.u8(at + 1) >> shift) & 0x0f : 0x0f;
  if (order >= items || (morePawns && (order2 >= items || order2 == order))) return 0;
  uint64_t positions = 1;
  int squares = 64 - k;
  for (int i = 0; i < items; ++i) {
    if (i == order) {
      positions *= m.pawns       ? leadingPawnPlacements(norm[0], file)
                   : m.kingsLead ? KINGS_LEAD_PLACEMENTS
                                 : THREE_LEAD_PLACEMENTS;
    } else if (i == order2) {
      positions *= binomial(48 - norm[0], norm[norm[0]]);
    } else {
      positions *= binomial(squares, norm[k]);
      squares -= norm[k];
      k += norm[k];
    }
  }
  return positions;
}

// One compressed table as the prober sets it up, as far as the check needs.
struct Pairs {
  uint64_t positions = 0;
  unsigned flags = 0;
  bool constant = false;
  unsigned blockBits = 0;
  unsigned indexBits = 0;
  unsigned minLength = 0;
  uint32_t realBlocks = 0;
  // Entries of the size table, some more than the blocks; 32 bits as the
  // prober counts them.
  uint32_t blocks = 0;
  // Per code length from the shortest: the first code, left-aligned in 64
  // bits, and the first symbol.
  std::vector<uint64_t> base;
  std::vector<unsigned> firstSymbol;
  // Per value of a code's top byte: the first length it can have, where the
  // decoding's search for its length may start.
  std::array<uint8_t, 256> firstLength{};
  // Per symbol: the number of values it stands for.
  std::vector<unsigned> values;
  // The largest value a single-value symbol stands for.
  unsigned largestValue = 0;
  uint64_t indexAt = 0;
  uint64_t sizesAt = 0;
  uint64_t dataAt = 0;
};

// The symbols: each is a pair of two others or stands for one value. Every
// pair must name symbols of the table and lead to single values without a
// cycle, within the value count the prober keeps; win/draw/loss values are
// results.
bool readSymbols(TableKind kind, const Bytes& b, uint64_t at, unsigned symbols, Pairs& p) {
  enum : uint8_t { UNSEEN, OPEN, DONE };
  std::vector<uint8_t> state(symbols, UNSEEN);
  std::vector<unsigned> stack;
  p.values.assign(symbols, 0);
  for (unsigned s = 0; s < symbols; ++s) {
    if (state[s] == DONE) continue;
    stack.push_back(s);
    while (!stack.empty()) {
      const unsigned t = stack.back();
      const uint64_t w = at + 3 * uint64_t(t);
      const unsigned left = (b.u8(w + 1) & 0x0f) << 8 | b.u8(w);
      const unsigned right = b.u8(w + 2) << 4 | b.u8(w + 1) >> 4;
      if (state[t] == DONE) {
        stack.pop_back();
      } else if (right == SINGLE_VALUE) {
        const unsigned value = kind == TableKind::WinDrawLoss ? b.u8(w) : left;
        if (kind == TableKind::WinDrawLoss && value > MAX_WDL_VALUE) return false;
        p.largestValue = std::max(p.largestValue, value);
        p.values[t] = 1;
        state[t] = DONE;
        stack.pop_back();
      } else if (left >= symbols || right >= symbols) {
        return false;
      } else if (state[t] == UNSEEN) {
        state[t] = OPEN;
        for (unsigned child : {left, right}) {
          if (state[child] == OPEN) return false;
          if (state[child] == UNSEEN) stack.push_back(child);
        }
      } else {
        p.values[t] = p.values[left] + p.values[right];
        if (p.values[t] > MAX_SYMBOL_VALUES) return false;
        state[t] = DONE;
        stack.pop_back();
      }
    }
  }
  return true;
}

// The header of one compressed table at at, which it moves past.
bool readPairs(TableKind kind, const Bytes& b, uint64_t& at, Pairs& p) {
  if (!b.has(at, 2)) return false;
  p.flags = b.u8(at);
  if (p.flags & CONSTANT_TABLE) {
    p.constant = true;
    if (kind == TableKind::WinDrawLoss && b.u8(at + 1) > MAX_WDL_VALUE) return false;
    at += 2;
    return true;
  }
  if (!b.has(at, 10)) return false;
  p.blockBits = b.u8(at + 1);
  p.indexBits = b.u8(at + 2);
  p.realBlocks = b.le32(at + 4);
  p.blocks = p.realBlocks + b.u8(at + 3);
  const unsigned maxLength = b.u8(at + 8);
  p.minLength = b.u8(at + 9);
  if (p.blockBits > MAX_BLOCK_BITS || p.indexBits < 1 || p.indexBits > MAX_INDEX_BITS) return false;
  if (p.minLength < 1 || p.minLength > maxLength || maxLength > MAX_CODE_LENGTH) return false;
  const unsigned lengths = maxLength - p.minLength + 1;
  if (!b.has(at, 12 + 2 * uint64_t(lengths))) return false;
  const unsigned symbols = b.le16(at + 10 + 2 * uint64_t(lengths));
  const uint64_t symbolsAt = at + 12 + 2 * uint64_t(lengths);
  if (symbols >= MAX_SYMBOLS || !b.has(symbolsAt, 3 * uint64_t(symbols) + (symbols & 1))) return false;

  // The canonical code: the first code of each length, computed as the
  // prober does, wrapping included.
  p.firstSymbol.resize(lengths);
  p.base.assign(lengths, 0);
  for (unsigned i = 0; i < lengths; ++i) p.firstSymbol[i] = b.le16(at + 10 + 2 * uint64_t(i));
  for (int i = int(lengths) - 2; i >= 0; --i) p.base[i] = (p.base[i + 1] + p.firstSymbol[i] - p.firstSymbol[i + 1]) / 2;
  for (unsigned i = 0; i < lengths; ++i) p.base[i] <<= 64 - (p.minLength + i);
  // Every code the prober can take for each length must give a symbol of
  // the table: a code of a length is at least its base and below the bases
  // of all shorter lengths.
  uint64_t below = 0;
  for (unsigned i = 0; i < lengths; ++i) {
    if (i == 0 || below > p.base[i]) {
      const uint64_t last = i == 0 ? UINT64_MAX : below - 1;
      const uint64_t span = (last - p.base[i]) >> (64 - (p.minLength + i));
      if (span >= symbols || p.firstSymbol[i] + span >= symbols) return false;
    }
    below = i == 0 ? p.base[0] : std::min(below, p.base[i]);
  }
  for (unsigned top = 0; top < p.firstLength.size(); ++top) {
    unsigned i = 0;
    while ((uint64_t(top) << 56 | ((uint64_t(1) << 56) - 1)) < p.base[i]) ++i;
    p.firstLength[top] = uint8_t(i);
  }
  if (!readSymbols(kind, b, symbolsAt, symbols, p)) return false;
  at = symbolsAt + 3 * uint64_t(symbols) + (symbols & 1);
  return true;
}

// The block where the prober's walk from block with the given value offset
// ends must hold data, and every size entry the walk reads must be in the
// size table. starts holds each block's first value, the total last.
bool walkEndsInData(const std::vector<uint64_t>& starts, uint32_t block, int64_t offset, uint32_t realBlocks) {
  const uint64_t blocks = starts.size() - 1;
  if (offset < 0 ? block > blocks : block >= blocks) return false;
  const int64_t target = int64_t(starts[block]) + offset;
  if (target < 0 || uint64_t(target) >= starts[blocks]) return false;
  const auto end = std::upper_bound(starts.begin(), starts.end(), uint64_t(target)) - starts.begin() - 1;
  return uint64_t(end) < realBlocks;
}

// Decodes a block as the prober does for its last value: every word it reads
// must be in the file, and the codes before that value in the block.
bool blockReadable(const Bytes& b, const Pairs& p, uint32_t block, unsigned lastValue) {
  uint64_t at = p.dataAt + (uint64_t(block) << p.blockBits);
  if (!b.has(at, 8)) return false;
  uint64_t code = b.be64(at);
  at += 8;
  const uint64_t blockBits = uint64_t(8) << p.blockBits;
  uint64_t consumed = 0;
  unsigned pending = 0;
  unsigned left = lastValue;
  for (;;) {
    unsigned i = p.firstLength[code >> 56];
    while (code < p.base[i]) ++i;
    const unsigned length = p.minLength + i;
    const unsigned symbol = p.firstSymbol[i] + unsigned((code - p.base[i]) >> (64 - length));
    if (left < p.values[symbol]) return true;
    left -= p.values[symbol];
    consumed += length;
    if (consumed > blockBits) return false;
    code <<= length;
    pending += length;
    if (pending >= 32) {
      pending -= 32;
      if (!b.has(at, 4)) return false;
      code |= uint64_t(b.be32(at)) << pending;
      at += 4;
    }
  }
}

// The index table, the size table and the blocks of a whole file: every
// index entry leads to a block with data, and every block is read inside
// the file, those near its end decoding inside themselves.
bool contentsReadable(const Bytes& b, const Pairs& p) {
  if (p.constant) return true;
  std::vector<uint64_t> starts(uint64_t(p.blocks) + 1, 0);
  for (uint64_t j = 0; j < p.blocks; ++j) starts[j + 1] = starts[j] + b.le16(p.sizesAt + 2 * j) + 1;
  const uint64_t span = uint64_t(1) << p.indexBits;
  const int64_t half = int64_t(span / 2);
  const uint64_t entries = (p.positions + span - 1) >> p.indexBits;
  for (uint64_t e = 0; e < entries; ++e) {
    const uint32_t block = b.le32(p.indexAt + INDEX_ENTRY_BYTES * e);
    const int64_t offset = b.le16(p.indexAt + INDEX_ENTRY_BYTES * e + 4);
    const uint64_t last = std::min(p.positions - e * span, span) - 1;
    if (!walkEndsInData(starts, block, offset - half, p.realBlocks) ||
        !walkEndsInData(starts, block, int64_t(last) - half + offset, p.realBlocks))
      return false;
  }
  // Decoding up to a block's last value reads 8 bytes and at most one more
  // word per value before it: a block that far from the end of the file is
  // read inside it whatever its codes, the others are decoded.
  for (uint32_t block = 0; block < std::min(p.realBlocks, p.blocks); ++block) {
    const unsigned lastValue = unsigned(starts[block + 1] - starts[block] - 1);
    if (p.dataAt + (uint64_t(block) << p.blockBits) + 8 + 4 * uint64_t(lastValue) <= b.size) continue;
    if (!blockReadable(b, p, block, lastValue)) return false;
  }
  return true;
}

// The maps of a distance table's values, one per result, after the headers:
// every entry the prober can read must be in the file.
bool readDistanceMaps(const Bytes& b, uint64_t& at, const std::vector<Pairs>& tables) {
  const uint64_t mapAt = at;
  for (const Pairs& p : tables) {
    if (!(p.flags & DTZ_MAPPED)) continue;
    const bool wide = p.flags & DTZ_WIDE_MAP;
    if (wide) at += at & 1;
    for (int result = 0; result < 4; ++result) {
      if (!b.has(at, wide ? 2 : 1)) return false;
      // The prober keeps the map's place in 16 bits and reads it in entries.
      const uint64_t index = uint16_t(at + 1 - mapAt);
      const uint64_t lastByte = wide ? mapAt + 2 * (index + p.largestValue) + 1 : mapAt + index + p.largestValue;
      if (lastByte >= b.size) return false;
      at += wide ? 2 + 2 * uint64_t(b.le16(at)) : 1 + uint64_t(b.u8(at));
    }
  }
  at += at & 1;
  return at <= b.size;
}

}  // namespace

bool tableFileReadable(const std::string& material, TableKind kind, const uint8_t* bytes, uint64_t fileSize) {
  Material m;
  if (!parseMaterial(material, m)) return false;
  if (fileSize <= TABLE_SIZE_REST || fileSize % TABLE_SIZE_STEP != TABLE_SIZE_REST) return false;
  const Bytes b{bytes, fileSize};
  const bool wdl = kind == TableKind::WinDrawLoss;
  if (!b.has(0, 5) || b.le32(0) != (wdl ? WDL_MAGIC : DTZ_MAGIC)) return false;
  // A win/draw/loss file holds a table for each side to move, except that
  // of a material equal for both sides: without the second the prober reads
  // a table it never set up.
  const bool split = wdl && (b.u8(4) & 1);
  if (wdl && !split && !m.symmetric) return false;

  // The encoding records, one per table and a shifted one for each split.
  const int files = m.pawns ? PAWN_TABLE_FILES : 1;
  const int halves = split ? 2 : 1;
  std::vector<Pairs> tables(size_t(files * halves));
  const uint64_t recordBytes = uint64_t(m.pieces) + 1 + (m.pawns && m.lead[1] > 0);
  uint64_t at = 5;
  for (int file = 0; file < files; ++file, at += recordBytes) {
    if (!b.has(at, recordBytes)) return false;
    for (int half = 0; half < halves; ++half) {
      tables[size_t(file * halves + half)].positions = encodingPositions(m, b, at, 4 * half, file);
      if (tables[size_t(file * halves + half)].positions == 0) return false;
    }
  }
  at += at & 1;

  for (Pairs& p : tables)
    if (!readPairs(kind, b, at, p)) return false;
  if (!wdl && !readDistanceMaps(b, at, tables)) return false;

  // The index tables, the size tables and the blocks follow, in the order
  // of the tables, each part inside the file.
  for (Pairs& p : tables) {
    p.indexAt = at;
    if (!p.constant) at += INDEX_ENTRY_BYTES * ((p.positions + (uint64_t(1) << p.indexBits) - 1) >> p.indexBits);
    if (at > fileSize) return false;
  }
  for (Pairs& p : tables) {
    p.sizesAt = at;
    if (!p.constant) at += 2 * uint64_t(p.blocks);
    if (at > fileSize) return false;
  }
  for (Pairs& p : tables) {
    at = (at + DATA_ALIGNMENT - 1) / DATA_ALIGNMENT * DATA_ALIGNMENT;
    p.dataAt = at;
    if (!p.constant) at += uint64_t(p.realBlocks) << p.blockBits;
    if (at > fileSize) return false;
  }
  return std::all_of(tables.begin(), tables.end(), [&](const Pairs& p) { return contentsReadable(b, p); });
}
