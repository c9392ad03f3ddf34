// The File_Map reader: the input map into the entry list, with the
// diagnostics of its lines.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "console.h"
#include "filemap_entry.h"

// A table read beside the map: its file is opened after the map's, as a
// reader of one thing at a time would, and its text is parsed at the same
// time as the map's; the action's reading step then reports what was found.
struct table_reading {
    std::function<void()> take_text;  // opens and reads the table, keeping any failure
    std::function<void()> parse;      // parses the text taken; reports nothing
};
void orv_load_file_map(const table_reading* beside = nullptr);
// A map that is mapped into memory can lose pages while it is read, when
// the file shrinks: they read as zero bytes from then on. Ends the run with
// message 23 if that happened; the run asks before it commits to a result.
void orv_check_map_unchanged();
bool map_input_changed();

// Parses whole lines of a map, [begin, end), the first of them numbered
// first_line, into `out`, which has room for one entry per data line;
// returns the number of entries. `end` lies behind a line feed or is the end
// of the map, which is followed by a NUL byte and readable storage for a word.
// The messages name the map `name`; nothing is read after a fatal one.
std::size_t parse_map_lines(char* begin, char* end, int first_line, const std::string& name, filemap_entry* out,
                            reader_log& log);
// The same reader on a map already in memory (the fuzz targets feed it).
void orv_load_file_map_from(std::string_view text);
