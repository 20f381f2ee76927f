#pragma once

#include <string>
#include <vector>

// The result lines of a search's output in a form two runs of the same
// search share: root-move and progress lines are left out (they come only
// from searches longer than a second, as under a sanitizer), and the time,
// speed and table-use parts, which vary from run to run, are cut.
std::vector<std::string> comparableResults(const std::vector<std::string>& lines);
