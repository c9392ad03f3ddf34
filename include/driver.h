// The command driver: one whole run of the tool, from the command line to
// the exit status.
#pragma once

#include "console.h"

// Parses the command line, loads the map, runs the action's steps and
// returns the run's exit status; what main returns.
int trel_main(int argc, char** argv);
