// The storage of large pieces that the map's text and the entries' new
// lines live in.
#pragma once

#include <cstddef>

// One piece of `size` bytes, followed by a window of zero bytes that the
// scans may read, kept until the map is loaded anew. Storage that cannot be
// had ends the run.
char* map_storage(std::size_t size);
// A mapping of the map's own, given back with the pieces; room for it is
// made first, so that keeping a mapping once made cannot fail.
void reserve_storage_piece();
void keep_mapping(void* base, std::size_t length);
// Gives back every piece: the map is loaded anew.
void release_map_storage();
