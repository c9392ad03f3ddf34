// The long help that --help prints.
#pragma once

// The command forms, every option, the environment and the exit statuses,
// on standard output.
void print_long_help();
