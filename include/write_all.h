// Writing a whole buffer to a descriptor.
#pragma once

#include <cstddef>

// Writes all `size` bytes, again after a signal and after a short write.
// Returns 0, or the errno of the write that failed.
int write_all(int fd, const char* data, std::size_t size);
