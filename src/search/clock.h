#pragma once

#include <chrono>
#include <cstdint>

// Millisecond tick counter; elapsed times are unsigned 32-bit differences.
inline uint32_t nowMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
