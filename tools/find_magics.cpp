// Finds the slider magic multipliers of the generic and POPCNT builds by random
// search and prints them as the two constant tables of src/board/attacks.cpp.
// The eighth-rank multipliers are fixed constants of the engine; they are only
// checked here, and the search covers the other 56 squares of each family.
//
// Build and run (a developer tool, not part of the CMake build):
//   g++ -std=c++20 -O2 -o /tmp/find_magics tools/find_magics.cpp && /tmp/find_magics [seed]
//
// Square s is bit 63 - s (a8 is the most significant bit), as everywhere in
// the engine. Index widths are the minimal ones: popcount of the mask.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Bitboard = uint64_t;

constexpr uint64_t FixedRookMagic[8] = {0x8000040020408102, 0x100088030204, 0x41000400020881, 0x2000810210402,
                                        0x10008a0100005,    0x81040208202,  0x208411004001,   0x2008100104022};
constexpr uint64_t FixedBishopMagic[8] = {0x40010202020020,  0x800080801080200, 0x4000000802080600, 0x1040010010020200,
                                          0x800000400841400, 0x81000021080800,  0x208404a000,       0x1010100a00400};

Bitboard bit(int row, int file) { return 0x8000000000000000ULL >> (row * 8 + file); }

// Attacks of a slider on s by walking each direction until the first blocker.
Bitboard slowAttacks(int s, Bitboard occupancy, bool rook) {
  static const int rookSteps[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
  static const int bishopSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  const int(*steps)[2] = rook ? rookSteps : bishopSteps;
  Bitboard result = 0;
  for (int d = 0; d < 4; ++d) {
    int row = s / 8 + steps[d][0], file = s % 8 + steps[d][1];
    while (row >= 0 && row < 8 && file >= 0 && file < 8) {
      result |= bit(row, file);
      if (occupancy & bit(row, file)) break;
      row += steps[d][0];
      file += steps[d][1];
    }
  }
  return result;
}

// Relevant occupancy: the empty-board attacks without the last square of each ray.
Bitboard relevantMask(int s, bool rook) {
  Bitboard mask = 0;
  int row = s / 8, file = s % 8;
  for (int r = 1; r < 7; ++r)
    for (int f = 1; f < 7; ++f)
      if (!rook && (r != row || f != file) && (r - row == f - file || r - row == file - f)) mask |= bit(r, f);
  if (rook) {
    for (int f = 1; f < 7; ++f)
      if (f != file) mask |= bit(row, f);
    for (int r = 1; r < 7; ++r)
      if (r != row) mask |= bit(r, file);
  }
  return mask;
}

struct SquareSet {
  std::vector<Bitboard> occupancies;
  std::vector<Bitboard> attacks;
  int bits;
};

SquareSet enumerate(int s, bool rook) {
  SquareSet set;
  Bitboard mask = relevantMask(s, rook);
  set.bits = __builtin_popcountll(mask);
  Bitboard subset = 0;
  do {
    set.occupancies.push_back(subset);
    set.attacks.push_back(slowAttacks(s, subset, rook));
    subset = (subset - mask) & mask;
  } while (subset);
  return set;
}

bool works(const SquareSet& set, uint64_t magic, std::vector<Bitboard>& slots, std::vector<int>& stamp, int round) {
  int shift = 64 - set.bits;
  for (size_t i = 0; i < set.occupancies.size(); ++i) {
    size_t index = (set.occupancies[i] * magic) >> shift;
    if (stamp[index] != round) {
      stamp[index] = round;
      slots[index] = set.attacks[i];
    } else if (slots[index] != set.attacks[i]) {
      return false;
    }
  }
  return true;
}

uint64_t findMagic(int s, bool rook, std::mt19937_64& rng) {
  SquareSet set = enumerate(s, rook);
  std::vector<Bitboard> slots(size_t(1) << set.bits);
  std::vector<int> stamp(slots.size(), -1);
  Bitboard mask = relevantMask(s, rook);
  for (int round = 0;; ++round) {
    uint64_t magic = rng() & rng() & rng();
    if (__builtin_popcountll((mask * magic) & 0xff00000000000000ULL) < 6) continue;
    if (works(set, magic, slots, stamp, round)) return magic;
  }
}

bool checkFixed(int s, bool rook, uint64_t magic) {
  SquareSet set = enumerate(s, rook);
  std::vector<Bitboard> slots(size_t(1) << set.bits);
  std::vector<int> stamp(slots.size(), -1);
  return works(set, magic, slots, stamp, 0);
}

void printTable(const char* name, const uint64_t* magics) {
  std::printf("const uint64_t %s[64] = {\n", name);
  for (int s = 0; s < 64; s += 4)
    std::printf("    0x%llxULL, 0x%llxULL, 0x%llxULL, 0x%llxULL,\n", (unsigned long long)magics[s],
                (unsigned long long)magics[s + 1], (unsigned long long)magics[s + 2],
                (unsigned long long)magics[s + 3]);
  std::printf("};\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::mt19937_64 rng(argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 20150801);
  uint64_t bishop[64], rook[64];
  for (int s = 0; s < 8; ++s) {
    bishop[s] = FixedBishopMagic[s];
    rook[s] = FixedRookMagic[s];
    if (!checkFixed(s, false, bishop[s]) || !checkFixed(s, true, rook[s])) {
      std::fprintf(stderr, "fixed multiplier of square %d collides\n", s);
      return 1;
    }
  }
  for (int s = 8; s < 64; ++s) {
    bishop[s] = findMagic(s, false, rng);
    rook[s] = findMagic(s, true, rng);
  }
  printTable("BishopMagic", bishop);
  printTable("RookMagic", rook);
  return 0;
}
