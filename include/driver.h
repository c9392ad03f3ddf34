// The command driver: one whole run of the tool, from the command line to
// the exit status.
#pragma once

#include "console.h"

// Parses the command line, loads the map, runs the action's steps and
// returns the run's exit status; what main returns.
int trel_main(int argc, char** argv);

// Runs one step of the action, traced as main's call of it.
template <class F>
void main_step(const char* name, F&& step)
{
    ORV_TRACE("main calling %s", name);
    step();
    ORV_TRACE("main after calling %s", name);
}
