// The input map's text in memory: the file opened, mapped or read whole,
// followed by a NUL byte and a window of zero bytes that the scans may read;
// and the guard against a file that changes while the run uses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The pages of the map's text in [from, to) that no longer hold anything
// the run needs: a mapped map drops them, to be read again from the file if
// they are needed after all; a map read into storage keeps them.
void give_back_map_text(const char* from, const char* to);

struct loaded_map {
    char* data;
    std::size_t size;
};

// The text of the file `name`; a file that cannot be opened or read ends
// the run with message 23. What an earlier load held is released.
loaded_map load_map_text(const std::string& name);
// The same for a text already in memory (the fuzz targets feed it).
loaded_map copy_map_text(std::string_view text);

// Whether the file changed since it was loaded: a mapped map reads the file
// as it is now, so one cut short, or written over, is no longer the map the
// run checked. The run asks before it commits to a result.
bool map_input_changed();
// Ends the run with message 23 if the file changed.
void orv_check_map_unchanged();

// The sum (text_sum.h) of the map's text [from, to), as the reader scanned
// it.
struct map_piece_sum {
    const char* from;
    const char* to;
    std::uint64_t sum;
};
// Kept for the check below, until the map is loaded anew.
void keep_map_sums(std::vector<map_piece_sum> sums);
// As orv_check_map_unchanged, and for a mapped map its text summed again
// and compared with the sums kept: a change that the file's size, times and
// inode do not show ends the run as well. It reads the whole text, so the
// run makes it once, before it commits to a result.
void orv_check_map_text_unchanged();
// Whether that check was made since the map was loaded.
bool map_text_checked();
