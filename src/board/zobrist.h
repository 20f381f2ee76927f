#pragma once

#include <cstdint>

// Hash keys from a fixed-seed sequence, so keys (and with them every search)
// are identical from run to run and across the builds.
extern uint64_t ZobristPiece[64][14];
extern uint32_t ZobristPawn[64][14];
extern uint64_t ZobristSide[2];
extern uint64_t ZobristCastling[256];
extern uint64_t ZobristEp[256];

void initZobrist();
