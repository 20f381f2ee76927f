#include "uci/options.h"

#include "board/bitops.h"
#include "board/platform.h"
#include "board/tokens.h"
#include "search/searcher.h"
#include "search/tt.h"
#include "tablebase/tablebase.h"
#include "uci/loop.h"
#include "uci/search_commands.h"

void uciCommand() {
  printLine(std::string("id name Tavrik ") + ENGINE_VERSION + BUILD_SUFFIX);
  printLine("id author Velmorin");
  printLine("option name Hash type spin default 128 min 1 max 1048576");
  printLine("option name Threads type spin default 1 min 1 max 1024");
  printLine("option name SyzygyPath type string default <empty>");
  printLine("option name SyzygyProbeDepth type spin default 1 min 1 max 128");
  printLine("option name Ponder type check default false");
  printLine("option name Skill Level type spin default 20 min 0 max 20");
  printLine("uciok");
}

void setoptionCommand(Searcher& main, const std::vector<std::string>& t) {
  const char* invalid = "Fatal error: invalid parameters for setoption command";
  if (t.size() < 5 || (t[1] != "name" && t[3] != "value")) {
    printLine(invalid);
    return;
  }

  // The name runs from t[2] up to the first "value" after it, so names with
  // blanks arrive whole; a value never contains a blank.
  std::string name = t[2];
  size_t valueAt = 0;
  for (size_t i = 3; i < t.size(); ++i) {
    if (t[i] == "value") {
      valueAt = i;
      break;
    }
  }
  std::string value;
  if (valueAt == 0) {
    value = t[4];
  } else {
    if (valueAt + 1 >= t.size()) {
      printLine(invalid);
      return;
    }
    for (size_t i = 3; i < valueAt; ++i) name += " " + t[i];
    value = t[valueAt + 1];
  }

  // Options change what a search reads: never under a running one.
  auto idle = waitForIdleSearch(main);
  if (name == "Hash") {
    int32_t megabytes = parseInt(value);
    if (megabytes < 1 || !resize(double(megabytes), int(main.helperCount) + 1)) {
      printLine("Fatal error: unable to allocate memory for transposition table");
      endProcess(1);
    }
  } else if (name == "Threads") {
    int32_t n = parseInt(value);
    if (n < 1 || n > 1024)
      printLine("Unable set threads value. Make sure number is correct");
    else
      setHelperCount(main, uint32_t(n - 1));
  } else if (name == "Skill Level") {
    int32_t level = parseInt(value);
    if (level > 20)
      printLine("Unable set level value. Make sure number is correct");
    else
      main.skillLevel = level;
  } else if (name == "SyzygyPath") {
    tbInit(value);
  } else if (name == "SyzygyProbeDepth") {
    main.tbProbeDepth = parseInt(value);
  } else if (name != "Ponder") {
    printLine("Unknown option " + name);
  }
}
