// Storage of the map held in memory, handed out in large pieces: the loaded
// map, which entries keep views into, and the blocks that replaced texts are
// carved from. A run keeps them to its end; loading a map anew in one
// process releases them.
#pragma once

#include <cstddef>

// Reports exhausted storage as operator new does, through the new-handler.
[[noreturn]] void storage_exhausted();

// One piece of `size` bytes, followed by a window of zero bytes: the scan of
// the map reads a window beyond its end.
char* map_storage(std::size_t size);
// Room to keep one more piece, asked for before the piece is made, so that
// keeping it cannot fail.
void make_room_for_piece();
// Keeps a mapping of `length` bytes at `base` with the pieces.
void keep_mapping(void* base, std::size_t length);
void release_map_storage();
