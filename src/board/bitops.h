#pragma once

#include <cstdint>

#include "board/cpu.h"
#include "board/types.h"

// The build variant lives here and nowhere else: population count, lowest set
// square, the slider-table index, the name suffix and the instructions the
// start-up check asks the CPU for. Exactly one of TAVRIK_BUILD_GENERIC,
// TAVRIK_BUILD_POPCNT, TAVRIK_BUILD_BMI2 and TAVRIK_BUILD_ARM64 is defined by
// the build. ARM64 counts bits with its own instructions, which every ARMv8
// processor has.

#if defined(TAVRIK_BUILD_BMI2)
#include <immintrin.h>
#define TAVRIK_HW_BITS 1
#define TAVRIK_PEXT_INDEX 1
inline constexpr const char* BUILD_SUFFIX = " 64 BMI2";
inline constexpr unsigned BUILD_NEEDS = CPU_POPCNT | CPU_BMI1 | CPU_BMI2;
#elif defined(TAVRIK_BUILD_POPCNT)
#define TAVRIK_HW_BITS 1
inline constexpr const char* BUILD_SUFFIX = " 64 POPCNT";
inline constexpr unsigned BUILD_NEEDS = CPU_POPCNT;
#elif defined(TAVRIK_BUILD_GENERIC)
inline constexpr const char* BUILD_SUFFIX = " 64";
inline constexpr unsigned BUILD_NEEDS = 0;
#elif defined(TAVRIK_BUILD_ARM64)
#define TAVRIK_HW_BITS 1
inline constexpr const char* BUILD_SUFFIX = " ARM64";
inline constexpr unsigned BUILD_NEEDS = 0;
#else
#error "define one of TAVRIK_BUILD_GENERIC, TAVRIK_BUILD_POPCNT, TAVRIK_BUILD_BMI2, TAVRIK_BUILD_ARM64"
#endif

#if !defined(TAVRIK_HW_BITS)
// Folded De Bruijn index of a set whose lowest set bit is the given one.
constexpr uint32_t deBruijnIndex(Bitboard b) {
  Bitboard f = b ^ (b - 1);
  uint32_t folded = uint32_t(f) ^ uint32_t(f >> 32);
  return (folded * 0x78291ACFu) >> 26;
}

struct DeBruijnTable {
  uint8_t square[64];
};

// Maps the index of every single bit i to its square 63 - i.
constexpr DeBruijnTable makeDeBruijnTable() {
  DeBruijnTable t{};
  for (int i = 0; i < 64; ++i) t.square[deBruijnIndex(1ULL << i)] = uint8_t(63 - i);
  return t;
}

inline constexpr DeBruijnTable DeBruijnSquare = makeDeBruijnTable();
#endif

inline int popcount(Bitboard b) {
#if defined(TAVRIK_HW_BITS)
  return __builtin_popcountll(b);
#else
  if (!b) return 0;
  b = (b & 0x5555555555555555ULL) + ((b >> 1) & 0x5555555555555555ULL);
  b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
  b = (b & 0x0f0f0f0f0f0f0f0fULL) + ((b >> 4) & 0x0f0f0f0f0f0f0f0fULL);
  b = (b & 0x00ff00ff00ff00ffULL) + ((b >> 8) & 0x00ff00ff00ff00ffULL);
  uint32_t c = uint32_t(b >> 32) + uint32_t(b);
  // 0x7f, not 0x3f: the full set must count 64.
  return int((c + (c >> 16)) & 0x7f);
#endif
}

// Square of the lowest set bit (the highest-numbered square) of a non-empty set.
inline Square lsb(Bitboard b) {
#if defined(TAVRIK_HW_BITS)
  return __builtin_ctzll(b) ^ 63;
#else
  return DeBruijnSquare.square[deBruijnIndex(b)];
#endif
}

inline Square popLsb(Bitboard& b) {
  Square s = lsb(b);
  b &= b - 1;
  return s;
}

// Position of an occupancy inside a square's slider sub-table.
inline uint32_t sliderIndex(Bitboard occupancy, Bitboard mask, uint64_t magic, int shift) {
#if defined(TAVRIK_PEXT_INDEX)
  (void)magic;
  (void)shift;
  return uint32_t(_pext_u64(occupancy, mask));
#else
  return uint32_t(((occupancy & mask) * magic) >> shift);
#endif
}
