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

// Whether a table file of the given kind whose name without its suffix is
// material ("KRvKP") can be opened by the prober; bytes holds the whole file.
// Every file is checked the same way, whatever its size: the headers, the
// tables that lead to the compressed blocks and the blocks the prober could
// decode past the end of the file, so that every probe stays inside it. The
// check reads the headers, the index and size tables and the last blocks,
// a small share of a large table, and none of the other blocks.
bool tableFileReadable(const std::string& material, TableKind kind, const uint8_t* bytes, uint64_t size);
