#include "uci/eval_command.h"

#include <memory>
#include <string>

#include "board/platform.h"
#include "eval/evaluate.h"
#include "search/searcher.h"
#include "uci/position_command.h"

// The scratch lives only for this call, so the search's own scratch is left
// as it was.
void evalCommand(Searcher& main) {
  if (refusedPosition(main, "evaluate")) return;
  auto scratch = std::make_unique<EvalScratch>();
  const int score = evaluate(*scratch, main.position, main.pawnTable);
  printLine("eval: " + std::to_string(score));
}
