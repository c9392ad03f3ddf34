// The File_Map writer: the entries that are not erased, in list order, to
// the output map.
#pragma once

#include <csignal>
#include <functional>
#include <optional>

#include "console.h"

// The signals that end a run with clean-up: the run removes what the writer
// has made, then ends by the signal. The writer holds them off while a file
// comes into being under a name.
inline constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void orv_write_file_map();
// As orv_write_file_map, with before() run as the map is made and written:
// the run's own work (writing files of its own, say), which reports as the
// run does. Beside it, make() makes what the map's lines still lack,
// reporting nothing, before the map is written: the storage it could not
// have. The reports of before(), a failure of standard output, then the
// storage that make() lacked come before those of the map; no map is put in
// place if one of them ends the run. The input and output must not be one
// name.
void orv_write_file_map_beside(const std::function<void()>& before,
                               const std::function<std::optional<storage_site>()>& make);
// Removes what the map writer has made: its named temporary file, and the
// output map once it is in place (while it is still the file this run
// wrote). Safe in a signal handler.
void orv_remove_output_map_files();
// The run has ended as it should: the output map stays.
void orv_keep_output_map();
