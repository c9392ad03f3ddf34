#include "read_pieces.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "parallel.h"

int read_in_pieces(int fd, char* buffer, std::size_t size, std::size_t min_piece)
{
    const std::size_t count = parallel_pieces(size, min_piece);
    // Per piece: 0, the error of a failed read, or -1 for an early end.
    std::vector<int> failure(count, 0);
    run_pieces(count, [&](std::size_t k) {
        auto [from, to] = piece_of(0, size, count, k);
        while (from < to) {
            ssize_t n = ::pread(fd, buffer + from, to - from, static_cast<off_t>(from));
            if (n > 0) {
                from += static_cast<std::size_t>(n);
            } else if (n == 0 || errno != EINTR) {
                failure[k] = n == 0 ? -1 : errno;
                return;
            }
        }
    });
    int result = 0;
    for (int err : failure) {
        if (err > 0)
            return err;
        if (err < 0)
            result = -1;
    }
    if (result != 0)
        return result;
    char more;
    ssize_t n;
    do
        n = ::pread(fd, &more, 1, static_cast<off_t>(size));
    while (n < 0 && errno == EINTR);
    // A read error here, too, says the file is not as its size said.
    return n == 0 ? 0 : -1;
}
