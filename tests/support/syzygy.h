#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/shared_files.h"

// True when the Syzygy table file of the named material (KQvK: KQvK.rtbw) is
// in the tables' directory; otherwise marks the calling test skipped and
// returns false, so a test or its SetUp returns at once:
//   if (!requireSyzygy()) return;
inline bool requireSyzygy(const std::string& material = "KQvK") {
  if (std::filesystem::exists(syzygyDir() + "/" + material + ".rtbw")) return true;
  [&] { GTEST_SKIP() << "no Syzygy tables in " << syzygyDir(); }();
  return false;
}
