#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

// Everything that differs between the operating systems the engine runs on:
// the millisecond clock, the console streams, process exit and the blocks of
// the large tables. No other file tests the system or includes its headers.

// Separates the directories of a path list such as SyzygyPath: ';' on
// Windows, ':' elsewhere.
extern const char PATH_LIST_SEPARATOR;

// Ends the names of programs: ".exe" on Windows, nothing elsewhere.
extern const char PROGRAM_SUFFIX[];

// Millisecond tick counter; elapsed times are unsigned 32-bit differences.
uint32_t nowMs();

// Reads the next line of the input (standard input, or a stream a test or a
// fuzzer feeds) without its line end, a line feed or a carriage return and
// line feed (what GUIs on Windows send). Returns false, with an empty line,
// at the end of input.
bool readLine(std::istream& input, std::string& line);

// Writes one line to standard output followed by a line feed and flushes at
// once, so a GUI reading the pipe sees it immediately. Lines from the search
// thread and the command thread never interleave. The same bytes go out on
// every system.
void printLine(std::string_view line);
// Writes text without a line feed and flushes (the tuner's progress line).
void printRaw(std::string_view text);

// Runs action with standard error sent nowhere, for a library that writes
// its own complaints there (the Syzygy prober): the engine writes nothing to
// standard error.
void withoutStandardError(void (*action)(void*), void* context);

// Ends the process at once with the given status, also while other threads
// run: no destructor runs and no lock is taken. Every line has already been
// flushed.
[[noreturn]] void endProcess(int status);

// An uninitialised block of the given bytes whose start is a multiple of
// alignment (a power of two); nullptr when the system refuses it.
void* allocateAligned(size_t bytes, size_t alignment);
// A block for a table that probes read at random all over (the
// transposition table), aligned as allocateAligned does. Where the system
// offers them, blocks of at least 2 MB are placed on 2 MB pages, which spare
// the probes most of the address-translation misses of small pages.
void* allocateTable(size_t bytes, size_t alignment);
// Releases a block of allocateAligned or allocateTable; nullptr is ignored.
void releaseAligned(void* block);

// A file mapped read-only into memory, as the Syzygy prober reads its
// tables: pages are read from the disk only when touched, without reading
// ahead, so a reader of a small share of a large file reads that share.
// data is nullptr when the file is empty or cannot be opened or mapped.
struct MappedFile {
  const uint8_t* data = nullptr;
  uint64_t size = 0;
  void* mapping = nullptr;  // the system's handle of the mapping, where it has one
};
MappedFile mapFile(const std::filesystem::path& path);
// Unmaps a file of mapFile; an empty one is ignored.
void unmapFile(MappedFile& file);

// The physical memory the system could still give without swapping, in
// bytes, or UNKNOWN_MEMORY where it does not say. Linux grants blocks
// beyond it and ends the process once they are touched, so a large request
// is checked against it before it is made.
constexpr uint64_t UNKNOWN_MEMORY = UINT64_MAX;
uint64_t freeMemoryBytes();
