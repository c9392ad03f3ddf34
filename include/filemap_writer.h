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
class output_file;

// The output map as it is written, a part after another in map order.
class map_output {
public:
    explicit map_output(output_file& file) : file_(file) {}
    // The entries [from, to) of the list as they stand, less those erased.
    void write_entries(std::size_t from, std::size_t to);
    // Lines made for the map, with their line ends.
    void write_text(std::string_view text);

private:
    output_file& file_;
};

// As orv_write_file_map, the map written as its parts are made: make(k)
// makes part k, on any processor and reporting nothing, and take(k, out)
// writes it on the run's own thread, in order of k, where it may report
// as the run does; see run_in_order. A part is made at most `ahead` parts
// before it is written. The input and output must not be one name.
void orv_write_file_map_in_order(std::size_t count, std::size_t ahead, const std::function<void(std::size_t)>& make,
                                 const std::function<void(std::size_t, map_output&)>& take);
// Removes what the map writer has made: its named temporary file, and the
// output map once it is in place (while it is still the file this run
// wrote). Safe in a signal handler.
void orv_remove_output_map_files();
// The run has ended as it should: the output map stays.
void orv_keep_output_map();
