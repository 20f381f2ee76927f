#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "eval/weights.h"

// The index in Weights of entry i of the named parameter. A name that is no
// parameter fails the test and gives -1.
inline int weightIndex(std::string_view name, int entry = 0) {
  const int param = findParam(name);
  if (param < 0) {
    ADD_FAILURE() << "no weight parameter " << name;
    return -1;
  }
  return WeightParams[param].offset + entry;
}
