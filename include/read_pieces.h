// Reading a regular file whole, its pieces at once.
#pragma once

#include <cstddef>

// Reads the `size` bytes of the regular file open on `fd` into `buffer`, in
// pieces of at least `min_piece` bytes at once, each read again after a
// signal and after a short read. Returns 0; the errno of a read that failed
// (of the first piece that failed); or -1 when the file held fewer bytes, or
// more, meanwhile, for the caller to read it again from its start.
int read_in_pieces(int fd, char* buffer, std::size_t size, std::size_t min_piece);
