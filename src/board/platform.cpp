#include "board/platform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h>
#include <malloc.h>
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(_WIN32)
const char PATH_LIST_SEPARATOR = ';';
const char PROGRAM_SUFFIX[] = ".exe";
#else
const char PATH_LIST_SEPARATOR = ':';
const char PROGRAM_SUFFIX[] = "";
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

void withoutStandardError(void (*action)(void*), void* context) {
  std::fflush(stderr);
#if defined(_WIN32)
  const int saved = _dup(2);
  const int nowhere = _open("NUL", _O_WRONLY);
  if (nowhere >= 0) _dup2(nowhere, 2);
#else
  const int saved = dup(2);
  const int nowhere = open("/dev/null", O_WRONLY);
  if (nowhere >= 0) dup2(nowhere, 2);
#endif
  action(context);
  std::fflush(stderr);
#if defined(_WIN32)
  if (saved >= 0) _dup2(saved, 2);
  if (nowhere >= 0) _close(nowhere);
  if (saved >= 0) _close(saved);
#else
  if (saved >= 0) dup2(saved, 2);
  if (nowhere >= 0) close(nowhere);
  if (saved >= 0) close(saved);
#endif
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

void* allocateTable(size_t bytes, size_t alignment) {
#if defined(__linux__)
  // Transparent huge pages: a 2 MB-aligned block is offered to the kernel
  // for them; where they are disabled the advice is ignored.
  constexpr size_t HUGE_PAGE_BYTES = 2 * 1024 * 1024;
  if (bytes >= HUGE_PAGE_BYTES && alignment <= HUGE_PAGE_BYTES) {
    void* block = allocateAligned(bytes, HUGE_PAGE_BYTES);
    if (block) madvise(block, (bytes + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1), MADV_HUGEPAGE);
    return block;
  }
#endif
  return allocateAligned(bytes, alignment);
}

void releaseAligned(void* block) {
#if defined(_WIN32)
  _aligned_free(block);
#else
  std::free(block);
#endif
}

MappedFile mapFile(const std::filesystem::path& path) {
  MappedFile mapped;
#if defined(_WIN32)
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return mapped;
  LARGE_INTEGER size;
  HANDLE mapping = nullptr;
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0)
    mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  CloseHandle(file);
  if (!mapping) return mapped;
  const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
  if (!view) {
    CloseHandle(mapping);
    return mapped;
  }
  mapped.data = static_cast<const uint8_t*>(view);
  mapped.size = uint64_t(size.QuadPart);
  mapped.mapping = mapping;
#else
  const int file = open(path.c_str(), O_RDONLY);
  if (file < 0) return mapped;
  struct stat status;
  void* view = MAP_FAILED;
  if (fstat(file, &status) == 0 && status.st_size > 0)
    view = mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_SHARED, file, 0);
  close(file);
  if (view == MAP_FAILED) return mapped;
  // Only the pages touched are read: the kernel's read-ahead around each
  // page, several MB on some systems, would read most of a large table.
  madvise(view, size_t(status.st_size), MADV_RANDOM);
  mapped.data = static_cast<const uint8_t*>(view);
  mapped.size = uint64_t(status.st_size);
#endif
  return mapped;
}

void unmapFile(MappedFile& file) {
  if (!file.data) return;
#if defined(_WIN32)
  UnmapViewOfFile(file.data);
  CloseHandle(file.mapping);
#else
  munmap(const_cast<uint8_t*>(file.data), size_t(file.size));
#endif
  file = MappedFile();
}

uint64_t freeMemoryBytes() {
#if defined(_WIN32)
  MEMORYSTATUSEX status;
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? uint64_t(status.ullAvailPhys) : UNKNOWN_MEMORY;
#elif defined(__linux__)
  // The kernel's own estimate of what it can hand out without swapping.
  std::ifstream info("/proc/meminfo");
  std::string word;
  uint64_t kilobytes = 0;
  while (info >> word)
    if (word == "MemAvailable:" && info >> kilobytes) return kilobytes * 1024;
  return UNKNOWN_MEMORY;
#else
  return UNKNOWN_MEMORY;
#endif
}
