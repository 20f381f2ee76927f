#pragma once

#include <string>

// Where tests find the files shared beside the checkout: the Syzygy tables
// ($TAVRIK_SYZYGY_DIR, else ../shared/syzygy from the checkout root).
std::string syzygyDir();
