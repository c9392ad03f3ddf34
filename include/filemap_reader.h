// The File_Map reader: the input map into the entry list, with the
// diagnostics of its lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console.h"
#include "filemap_entry.h"

void orv_load_file_map();

// Parses whole lines of a map, [begin, end), the first of them numbered
// first_line, into `out`, which has room for one entry per data line;
// returns the number of entries. `end` lies behind a line feed or is the end
// of the map, which is followed by a NUL byte and readable storage for a word.
// The messages name the map `name`; nothing is read after a fatal one.
std::size_t parse_map_lines(char* begin, char* end, int first_line, const std::string& name, filemap_entry* out,
                            diagnostics& log);
// The same reader on a map already in memory (the fuzz targets feed it).
void orv_load_file_map_from(std::string_view text);
