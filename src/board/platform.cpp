#include "board/platform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <windows.h>
#endif

namespace {

std::mutex outputMutex;

#if defined(_WIN32)
// In text mode the C runtime would write every line feed as CR LF and take a
// Ctrl-Z byte on input for the end; binary streams carry the same bytes as on
// other systems, and readLine drops the carriage returns itself.
const bool BinaryStreams = [] {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  return true;
}();
#endif

}  // namespace

uint32_t nowMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool readLine(std::istream& input, std::string& line) {
  if (!std::getline(input, line)) {
    line.clear();
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void printLine(std::string_view line) {
  std::lock_guard<std::mutex> lock(outputMutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void printRaw(std::string_view text) {
  std::lock_guard<std::mutex> lock(outputMutex);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void endProcess(int status) {
  std::fflush(stdout);
#if defined(_WIN32)
  // ExitProcess would first run the runtime's shutdown, which can wait for a
  // lock a search thread holds; terminating the process takes no lock.
  TerminateProcess(GetCurrentProcess(), UINT(status));
#endif
  std::_Exit(status);
}

void* allocateAligned(size_t bytes, size_t alignment) {
#if defined(_WIN32)
  return _aligned_malloc(bytes, alignment);
#else
  // aligned_alloc wants a size that is a multiple of the alignment.
  const size_t rounded = (bytes + alignment - 1) & ~(alignment - 1);
  if (rounded < bytes) return nullptr;
  return std::aligned_alloc(alignment, rounded);
#endif
}

void releaseAligned(void* block) {
#if defined(_WIN32)
  _aligned_free(block);
#else
  std::free(block);
#endif
}
