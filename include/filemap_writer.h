// The File_Map writer: the entries that are not erased, in list order, to
// the output map.
#pragma once

#include <csignal>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "console.h"

// The signals that end a run with clean-up: the run removes what the writer
// has made, then ends by the signal. The writer holds them off while a file
// comes into being under a name.
inline constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void orv_write_file_map();
// As orv_write_file_map, with before() run as the map is written: the run's
// own work (writing files of its own, say), which reports as the run does.
// `no_storage` is the storage that the map's new lines could not have; such
// a map is not written. The reports of before(), a failure of standard
// output, then that storage come before those of the map; no map is put in
// place if one of them ends the run. The input and output must not be one
// name.
void orv_write_file_map_beside(const std::function<void()>& before, const std::optional<storage_site>& no_storage);

class output_file;

// The output map as it is written, a part after another in map order.
class map_output {
public:
    explicit map_output(output_file& file) : file_(file) {}
    // The entries of the list from the first not yet written up to `to`, as
    // they stand, less those erased.
    void write_entries_up_to(std::size_t to);
    // Lines made for the map, with their line ends.
    void write_text(std::string_view text);

private:
    output_file& file_;
    std::size_t next_ = 0;  // the first entry not written
};

// As orv_write_file_map, the map written while step(out) runs, which
// writes all of it through `out` as its parts become final; the step's
// reports come before what the map reports. The input and output must not
// be one name.
void orv_write_file_map_during(const std::function<void(map_output&)>& step);
// Removes what the map writer has made: its named temporary file, and the
// output map once it is in place (while it is still the file this run
// wrote). Safe in a signal handler.
void orv_remove_output_map_files();
// The run has ended as it should: the output map stays.
void orv_keep_output_map();
