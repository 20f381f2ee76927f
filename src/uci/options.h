#pragma once

#include <string>

struct Searcher;

// The identification lines, one "option" line per engine option, "uciok".
void uciCommand();
// "setoption name N value V" on the whole line: the name matches whatever its
// case, the value is the rest of the line, and a spin value outside the
// option's range is clamped to it.
void setoptionCommand(Searcher& main, const std::string& line);
