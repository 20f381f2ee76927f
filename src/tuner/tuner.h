#pragma once

// The "tune" command: fits every evaluation weight to game results.
void runTune();
