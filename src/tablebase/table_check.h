#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The check a Syzygy table file passes before the prober may open it. The
// prober trusts every field of a table: a piece list that does not match
// the file's name, an offset past the end of the file or a symbol out of
// its range makes it fail an assertion or read outside the file. The check
// reads the file the way the prober does and refuses it at the first field
// the prober could not read safely.

enum class TableKind { WinDrawLoss, DistanceToZero };

// Files up to this size are read whole, and then the tables that lead to
// the compressed blocks and the blocks themselves are checked as well: every
// probe stays inside the file. Of larger files only the header is read and
// checked, with the extent of each part against the file's size: the first
// TABLE_HEADER_READ bytes, which hold the header of every real table, or
// the first TABLE_CONTENT_CHECK_LIMIT bytes when the header runs past them.
constexpr uint64_t TABLE_CONTENT_CHECK_LIMIT = uint64_t(1) << 20;
constexpr uint64_t TABLE_HEADER_READ = uint64_t(1) << 16;

// Whether a table file of the given kind whose name without its suffix is
// material ("KRvKP") can be opened by the prober. bytes holds the first
// available bytes of the file, which has fileSize bytes in all; the whole
// file is checked when available == fileSize.
bool tableFileReadable(const std::string& material, TableKind kind, const uint8_t* bytes, size_t available,
                       uint64_t fileSize);
