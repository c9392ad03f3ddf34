// The File_Map writer: the entries that are not erased, in list order, to
// the output map.
#pragma once

#include <csignal>

// The signals that end a run with clean-up: the run removes what the writer
// has made, then ends by the signal. The writer holds them off while a file
// comes into being under a name.
inline constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void orv_write_file_map();
// Removes what the map writer has made: its named temporary file, and the
// output map once it is in place (while it is still the file this run
// wrote). Safe in a signal handler.
void orv_remove_output_map_files();
// The run has ended as it should: the output map stays.
void orv_keep_output_map();
