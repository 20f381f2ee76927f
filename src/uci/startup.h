#pragma once

// Builds the process-wide tables in their fixed start-up order: attack
// geometry, hash keys, the weight layout with its defaults, and the
// evaluation tables from them. Runs once; later calls do nothing.
void initEngineTables();
