#pragma once

struct Searcher;

// Prints "eval: " and the static evaluation of the main Position.
void evalCommand(Searcher& main);
