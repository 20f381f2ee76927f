#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/shared_files.h"
#include "support/syzygy.h"
#include "tablebase/table_check.h"

namespace {

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The check sees only the first available bytes, in a buffer of that size.
bool readable(const std::string& material, TableKind kind, const std::string& bytes, size_t available) {
  const std::vector<uint8_t> read(bytes.begin(), bytes.begin() + std::ptrdiff_t(available));
  return tableFileReadable(material, kind, read.data(), read.size(), bytes.size());
}

// Every real table passes, read whole and by its header alone as a file
// above the content limit is read.
TEST(TableCheckTest, RealTablesPassWholeAndByTheirHeader) {
  namespace fs = std::filesystem;
  if (!requireSyzygy()) return;
  int checked = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(syzygyDir())) {
    const fs::path& file = entry.path();
    const bool wdl = file.extension() == ".rtbw";
    if (!wdl && file.extension() != ".rtbz") continue;
    SCOPED_TRACE(file.string());
    const std::string bytes = bytesOf(file);
    const TableKind kind = wdl ? TableKind::WinDrawLoss : TableKind::DistanceToZero;
    EXPECT_TRUE(readable(file.stem().string(), kind, bytes, bytes.size()));
    EXPECT_TRUE(readable(file.stem().string(), kind, bytes, std::min<size_t>(bytes.size(), 1 << 15)));
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// The rook ending's win/draw/loss file: magic and split flag at 0, the
// encoding record at 5 (order, then black king, white king, rook), the
// constant table of white to move at 10, the compressed one of black to
// move at 12 (block bits, index bits, extra size entries, 4 bytes of block
// count at 16, longest and shortest code at 20 and 21, symbol count at 32,
// symbols from 34), its index entry at 64, its size entry at 70 and its one
// block at 128. Each edit makes a field the prober trusts wrong.
TEST(TableCheckTest, EachFieldOutOfRangeIsRefused) {
  if (!requireSyzygy("KRvK")) return;
  const std::string path = syzygyDir() + "/KRvK.rtbw";
  const std::string original = bytesOf(path);
  ASSERT_EQ(original.size(), 208u);
  ASSERT_TRUE(readable("KRvK", TableKind::WinDrawLoss, original, original.size()));

  struct Case {
    const char* what;
    std::vector<std::pair<size_t, uint8_t>> edits;
    size_t size;
  };
  const Case cases[] = {
      {"one side's table only", {{4, 0x30}}, 208},
      {"a queen in the piece list", {{7, 0x55}}, 208},
      {"an order past the groups", {{5, 0x03}}, 208},
      {"a constant result past a win", {{11, 0x05}}, 208},
      {"codes of no length", {{21, 0x00}}, 208},
      {"codes longer than 32 bits", {{20, 0x21}}, 208},
      {"4096 symbols", {{32, 0x00}, {33, 0x10}}, 208},
      {"a symbol naming one past the table", {{34, 0x0a}}, 208},
      {"a symbol made of itself", {{34, 0x00}, {35, 0x00}, {36, 0x00}}, 208},
      {"blocks past the end of the file", {{17, 0x01}}, 208},
      {"an index entry past the blocks", {{64, 0x02}}, 208},
      {"a block too small for the values", {{70, 0x00}, {71, 0x00}}, 208},
      {"a block claiming more values than its codes", {{70, 0x40}, {71, 0x9c}}, 208},
      {"the file cut short", {}, 144},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = original.substr(0, c.size);
    for (const auto& [at, value] : c.edits) bytes[at] = char(value);
    EXPECT_FALSE(readable("KRvK", TableKind::WinDrawLoss, bytes, bytes.size()));
  }
  // The header alone does not show what lies in the index, sizes and blocks.
  std::string blockPast = original;
  blockPast[64] = 0x02;
  EXPECT_TRUE(readable("KRvK", TableKind::WinDrawLoss, blockPast, 64));

  // The name gives the material: the same file under another name, or one
  // that is not a material, is refused.
  for (const char* name : {"KQvK", "KvKR", "KRRvK", "KRvKK", "KRvK-copy", "KRRRRRvK"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(readable(name, TableKind::WinDrawLoss, original, original.size()));
  }
  EXPECT_TRUE(readable("krvk", TableKind::WinDrawLoss, original, original.size()));
}

}  // namespace
