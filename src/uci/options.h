#pragma once

#include <string>
#include <vector>

struct Searcher;

void uciCommand();
void setoptionCommand(Searcher& main, const std::vector<std::string>& tokens);
