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

bool readable(const std::string& material, TableKind kind, const std::string& bytes) {
  return tableFileReadable(material, kind, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A table with zeros after its end, to a size above 1 MiB that the prober
// takes, as a larger table of the same layout would be: every offset of the
// table then stays inside the file, however far it points.
constexpr size_t PADDED_SIZE = (size_t(1) << 20) + 272;

std::string padded(std::string bytes) {
  bytes.resize(PADDED_SIZE, '\0');
  return bytes;
}

// Every real table passes, as it is and padded beyond 1 MiB.
TEST(TableCheckTest, RealTablesPassAtAnySize) {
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
    EXPECT_TRUE(readable(file.stem().string(), kind, bytes));
    EXPECT_TRUE(readable(file.stem().string(), kind, padded(bytes)));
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
// block at 128. Each edit makes a field the prober trusts wrong; those that
// stay wrong in a larger file are refused padded beyond 1 MiB as well.
TEST(TableCheckTest, EachFieldOutOfRangeIsRefused) {
  if (!requireSyzygy("KRvK")) return;
  const std::string path = syzygyDir() + "/KRvK.rtbw";
  const std::string original = bytesOf(path);
  ASSERT_EQ(original.size(), 208u);
  ASSERT_TRUE(readable("KRvK", TableKind::WinDrawLoss, original));

  struct Case {
    const char* what;
    std::vector<std::pair<size_t, uint8_t>> edits;
    size_t size;
    bool wrongPadded;  // refused in the padded file too
  };
  const Case cases[] = {
      {"one side's table only", {{4, 0x30}}, 208, true},
      {"a queen in the piece list", {{7, 0x55}}, 208, true},
      {"an order past the groups", {{5, 0x03}}, 208, true},
      {"a constant result past a win", {{11, 0x05}}, 208, true},
      {"codes of no length", {{21, 0x00}}, 208, true},
      {"codes longer than 32 bits", {{20, 0x21}}, 208, true},
      {"4096 symbols", {{32, 0x00}, {33, 0x10}}, 208, true},
      {"a symbol naming one past the table", {{34, 0x0a}}, 208, true},
      {"a symbol made of itself", {{34, 0x00}, {35, 0x00}, {36, 0x00}}, 208, true},
      {"blocks past the end of the file", {{17, 0x01}}, 208, false},
      {"blocks past the end of the padded file", {{19, 0x01}}, 208, true},
      {"an index entry past the blocks", {{64, 0x02}}, 208, true},
      {"an index entry far past the blocks", {{66, 0xff}}, 208, true},
      {"a block too small for the values", {{70, 0x00}, {71, 0x00}}, 208, true},
      {"a block claiming more values than its codes", {{70, 0x40}, {71, 0x9c}}, 208, false},
      {"the file cut short", {}, 144, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = original.substr(0, c.size);
    for (const auto& [at, value] : c.edits) bytes[at] = char(value);
    EXPECT_FALSE(readable("KRvK", TableKind::WinDrawLoss, bytes));
    if (c.wrongPadded) {
      EXPECT_FALSE(readable("KRvK", TableKind::WinDrawLoss, padded(bytes)));
    }
  }

  // The name gives the material: the same file under another name, or one
  // that is not a material, is refused.
  for (const char* name : {"KQvK", "KvKR", "KRRvK", "KRvKK", "KRvK-copy", "KRRRRRvK"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(readable(name, TableKind::WinDrawLoss, original));
  }
  EXPECT_TRUE(readable("krvk", TableKind::WinDrawLoss, original));
}

}  // namespace
