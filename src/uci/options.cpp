#include "uci/options.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "board/bitops.h"
#include "board/platform.h"
#include "search/control.h"
#include "search/searcher.h"
#include "search/strength.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"
#include "uci/search_commands.h"
#include "uci/version.h"

namespace {

enum class OptionType { SPIN, CHECK, STRING, BUTTON };

// Option names match whatever the case, as the protocol asks.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// A check value: "true" whatever its case, with blanks after it; anything
// else is false.
bool readCheck(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return sameName(text, "true");
}

// One engine option as the uci reply announces it; the table below is the
// one place its default and range are written. A spin value reaches apply
// clamped to min..max; every value reaches it as text too. A spin with a
// field sets that field of the main Searcher and of every helper instead.
struct EngineOption {
  std::string_view name;
  OptionType type;
  int32_t defaultValue;  // a spin's number, a check's 0 or 1; a string's default is empty
  int32_t min;
  int32_t max;
  int32_t Searcher::*field;
  void (*apply)(Searcher& main, const std::string& text, int32_t number);
};

constexpr EngineOption Options[] = {
    {"Hash", OptionType::SPIN, int32_t(TT_STARTUP_MB), 1, 1048576, nullptr,
     [](Searcher& main, const std::string&, int32_t megabytes) {
       // A size the machine cannot give keeps the size there was, emptied:
       // ending the engine on a typo would lose the GUI's session.
       const uint64_t before = TT.clusterCount;
       if (resize(double(megabytes), int(main.helperCount) + 1)) return;
       if (before == 0 || !allocateClusters(before)) {
         printLine("Fatal error: unable to allocate memory for transposition table");
         endProcess(1);
       }
       printLine("info string Hash " + std::to_string(megabytes) + " MB cannot be had; the table keeps its " +
                 std::to_string(before / TT_CLUSTERS_PER_MB) + " MB");
     }},
    {"Threads", OptionType::SPIN, 1, 1, 1024, nullptr,
     [](Searcher& main, const std::string&, int32_t n) {
       // As with Hash, a count the machine cannot give keeps the one there
       // was.
       if (setHelperCount(main, uint32_t(n - 1))) return;
       printLine("info string Threads " + std::to_string(n) + " cannot be had; the search keeps its " +
                 std::to_string(main.helperCount + 1) + (main.helperCount == 0 ? " thread" : " threads"));
     }},
    {"SyzygyPath", OptionType::STRING, 0, 0, 0, nullptr,
     [](Searcher&, const std::string& path, int32_t) { tbInit(path); }},
    {"SyzygyProbeDepth", OptionType::SPIN, DEFAULT_TB_PROBE_DEPTH, 1, 128, &Searcher::tbProbeDepth, nullptr},
    // Testing frameworks send it to keep the probes to the tables every
    // machine of theirs holds; 7, the largest tables, is no limit.
    {"SyzygyProbeLimit", OptionType::SPIN, TB_MAX_PIECES, 0, TB_MAX_PIECES, &Searcher::tbProbeLimit, nullptr},
    // Pondering happens whenever a go carries "ponder"; the option only
    // tells the GUI that it may send one.
    {"Ponder", OptionType::CHECK, 0, 0, 0, nullptr, [](Searcher&, const std::string&, int32_t) {}},
    // Overridden by UCI_LimitStrength while that is on.
    {"Skill Level", OptionType::SPIN, MAX_SKILL_LEVEL, 0, MAX_SKILL_LEVEL, &Searcher::skillLevel, nullptr},
    {"MultiPV", OptionType::SPIN, DEFAULT_MULTI_PV, 1, MAX_MULTI_PV, &Searcher::multiPv, nullptr},
    {"Move Overhead", OptionType::SPIN, int32_t(DEFAULT_MOVE_OVERHEAD), 0, 5000, nullptr,
     [](Searcher& main, const std::string&, int32_t ms) { main.moveOverhead = uint32_t(ms); }},
    {"Clear Hash", OptionType::BUTTON, 0, 0, 0, nullptr,
     [](Searcher& main, const std::string&, int32_t) { clear(int(main.helperCount) + 1); }},
    // On, the searches that play a move get the node budget of UCI_Elo, on
    // one thread, and Skill Level is not read; analysis keeps full strength.
    {"UCI_LimitStrength", OptionType::CHECK, 0, 0, 0, nullptr,
     [](Searcher& main, const std::string& text, int32_t) { main.limitStrength = readCheck(text); }},
    {"UCI_Elo", OptionType::SPIN, DEFAULT_ELO, MIN_ELO, MAX_ELO, nullptr,
     [](Searcher& main, const std::string&, int32_t elo) { main.limitElo = elo; }},
    // On, every info line with a score shows the chances of a win, a draw
    // and a loss beside it.
    {"UCI_ShowWDL", OptionType::CHECK, 0, 0, 0, nullptr,
     [](Searcher& main, const std::string& text, int32_t) { main.showWdl = readCheck(text); }},
    // Read by the next position command: castling rights by rook file and
    // castling written as the king taking its rook.
    {"UCI_Chess960", OptionType::CHECK, 0, 0, 0, nullptr,
     [](Searcher& main, const std::string& text, int32_t) { main.chess960 = readCheck(text); }},
};

// Every option value that a helper's search reads goes from the main
// Searcher to each helper, after every option: Threads too, whose new
// helpers start without them.
void shareWithHelpers(Searcher& main) {
  for (const EngineOption& o : Options)
    if (o.field)
      for (uint32_t i = 0; i < main.helperCount; ++i) main.helpers[i].*o.field = main.*o.field;
}

// A decimal integer, optionally signed, and nothing else but trailing
// blanks; values beyond the 32-bit range read as its ends. Nothing when the
// text is not a number.
std::optional<int32_t> readNumber(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(1) << 32);
  }
  if (negative) value = -value;
  value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  return int32_t(value);
}

// Where each blank-separated word of the line begins and ends.
struct Word {
  size_t begin;
  size_t end;
};

std::vector<Word> wordsOf(const std::string& line) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    const size_t begin = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > begin) words.push_back({begin, i});
  }
  return words;
}

void announce(const EngineOption& o) {
  std::string line = "option name " + std::string(o.name);
  switch (o.type) {
    case OptionType::SPIN:
      line += " type spin default " + std::to_string(o.defaultValue) + " min " + std::to_string(o.min) + " max " +
              std::to_string(o.max);
      break;
    case OptionType::CHECK: line += std::string(" type check default ") + (o.defaultValue ? "true" : "false"); break;
    case OptionType::STRING: line += " type string default <empty>"; break;
    case OptionType::BUTTON: line += " type button"; break;
  }
  printLine(line);
}

}  // namespace

void uciCommand() {
  printLine(std::string("id name Tavrik ") + ENGINE_VERSION + BUILD_SUFFIX);
  printLine("id author Velmorin");
  for (const EngineOption& o : Options) announce(o);
  printLine("uciok");
}

std::vector<FieldOption> fieldOptions() {
  std::vector<FieldOption> fields;
  for (const EngineOption& o : Options)
    if (o.field) fields.push_back({o.name, o.defaultValue, o.min, o.max, o.field});
  return fields;
}

void setoptionCommand(Searcher& main, const std::string& line) {
  const char* invalid = "Fatal error: invalid parameters for setoption command";
  const std::vector<Word> words = wordsOf(line);
  auto word = [&](size_t i) { return std::string_view(line).substr(words[i].begin, words[i].end - words[i].begin); };
  auto find = [](std::string_view name) -> const EngineOption* {
    for (const EngineOption& o : Options)
      if (sameName(o.name, name)) return &o;
    return nullptr;
  };

  // A button has a name and no value: "setoption name Clear Hash".
  if (words.size() >= 3 && word(1) == "name") {
    std::string name(word(2));
    for (size_t i = 3; i < words.size(); ++i) name += " " + std::string(word(i));
    const EngineOption* button = find(name);
    if (button && button->type == OptionType::BUTTON) {
      auto idle = waitUntilIdle(main);
      button->apply(main, "", 0);
      return;
    }
  }
  if (words.size() < 5 || (word(1) != "name" && word(3) != "value")) {
    printLine(invalid);
    return;
  }

  // The name runs from the third word up to the first "value" after it, so
  // names with blanks arrive whole; the value is the rest of the line after
  // that word, blanks included. Without a "value" the fifth word is the
  // value.
  size_t valueAt = 0;
  for (size_t i = 3; i < words.size(); ++i) {
    if (word(i) == "value") {
      valueAt = i;
      break;
    }
  }
  std::string name, value;
  if (valueAt == 0) {
    name = word(2);
    value = word(4);
  } else {
    if (valueAt + 1 >= words.size()) {
      printLine(invalid);
      return;
    }
    name = word(2);
    for (size_t i = 3; i < valueAt; ++i) name += " " + std::string(word(i));
    value = line.substr(words[valueAt + 1].begin);
  }

  const EngineOption* option = find(name);
  if (!option) {
    printLine("Unknown option " + name);
    return;
  }

  int32_t number = 0;
  if (option->type == OptionType::SPIN) {
    std::optional<int32_t> read = readNumber(value);
    if (!read) {
      printLine("info string " + std::string(option->name) + " takes a number, not " + value);
      return;
    }
    number = std::clamp(*read, option->min, option->max);
    if (number != *read)
      printLine("info string " + std::string(option->name) + " " + value + " is outside " +
                std::to_string(option->min) + ".." + std::to_string(option->max) + ", " + std::to_string(number) +
                " is used");
  }

  // Options change what a search reads: never under a running one.
  auto idle = waitUntilIdle(main);
  if (option->field)
    main.*option->field = number;
  else
    option->apply(main, value, number);
  shareWithHelpers(main);
}
