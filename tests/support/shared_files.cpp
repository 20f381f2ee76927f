#include "support/shared_files.h"

#include <cstdlib>

std::string syzygyDir() {
  if (const char* dir = std::getenv("TAVRIK_SYZYGY_DIR")) return dir;
  return TAVRIK_SOURCE_DIR "/../shared/syzygy";
}
