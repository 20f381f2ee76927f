/*
 * Edits a copy of each line, dropping some lines and cutting spans between field names from the
 * rest.
 */
#include "support/info_lines.h"

std::vector<std::string> comparableResults(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (std::string line : lines) {
    if (line.rfind("info ", 0) == 0 && line.find(" pv ") == std::string::npos) continue;
    auto time = line.find(" time ");
    if (time != std::string::npos) line.erase(time, line.find(" nodes ") - time);
    auto nps = line.find(" nps ");
    // "nodes 900 nps 45000 hashfull 3 pv e2e4" becomes "nodes 900 pv e2e4".
    if (nps != std::string::npos) line.erase(nps, line.find(" pv") - nps);
    kept.push_back(line);
  }
  return kept;
}
