#include "board/zobrist.h"

uint64_t ZobristPiece[64][14];
uint32_t ZobristPawn[64][14];
uint64_t ZobristSide[2];
uint64_t ZobristCastling[256];
uint64_t ZobristEp[256];

// One linear congruential sequence from a fixed seed fills every table in a
// fixed order; codes 0 and 1 consume values although their keys are unused.
void initZobrist() {
  uint64_t x = 30147;
  auto next = [&x] { return x = x * 0x27bb2ee687b0b0fdULL + 0xb504f32dULL; };
  for (int s = 0; s < 64; ++s) {
    for (int code = 0; code < 14; ++code) {
      ZobristPiece[s][code] = next();
      ZobristPawn[s][code] = (code == 2 || code == 3) ? uint32_t(next() >> 32) : 0;
    }
  }
  ZobristSide[0] = next();
  ZobristSide[1] = next();
  for (int i = 0; i < 256; ++i) {
    ZobristCastling[i] = next();
    ZobristEp[i] = next();
  }
}
