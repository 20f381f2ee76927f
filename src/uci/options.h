#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct Searcher;

// The identification lines, one "option" line per engine option, "uciok".
void uciCommand();
// "setoption name N value V" on the whole line: the name matches whatever its
// case, the value is the rest of the line, and a spin value outside the
// option's range is clamped to it.
void setoptionCommand(Searcher& main, const std::string& line);

// A spin option that sets a field of the main Searcher and of every helper:
// its name, its default and range, and the field.
struct FieldOption {
  std::string_view name;
  int32_t defaultValue;
  int32_t min;
  int32_t max;
  int32_t Searcher::*field;
};
// Every such option of the option table, in its order.
std::vector<FieldOption> fieldOptions();
