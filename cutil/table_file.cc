#include "table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "parallel.h"
#include "read_pieces.h"

namespace {

// A regular file this large is read in pieces at once, into storage whose
// pages the reads are the first to touch.
const std::size_t pieces_from = std::size_t(1) << 20;

// Reads the `size` bytes of a regular file into storage of its own, as
// read_in_pieces does.
int read_whole(int fd, std::size_t size, table_text& text, int alloc_message)
{
    set_alloc_site(alloc_message, static_cast<long>(size) + 1);
    text.storage.reset(new char[size + 1]);
    const int err = read_in_pieces(fd, text.storage.get(), size, pieces_from);
    if (err == 0)
        text.view = std::string_view(text.storage.get(), size);
    return err;
}

}  // namespace

int read_table_file(const std::string& name, table_text& text, int alloc_message)
{
    ORV_TRACE("read_table_file begin, file %s", name.c_str());
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // One byte more than a regular file holds, so that its end shows in a
    // short first read.
    std::size_t capacity = 1 << 16;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const auto size = static_cast<std::size_t>(st.st_size);
        if (size >= pieces_from) {
            const int err = read_whole(fd, size, text, alloc_message);
            if (err >= 0) {
                ::close(fd);
                if (err == 0)
                    ORV_TRACE("read_table_file return OK, %zu bytes", size);
                return err;
            }
            text.storage.reset();
            if (::lseek(fd, 0, SEEK_SET) < 0) {
                const int lost = errno;
                ::close(fd);
                return lost;
            }
        }
        capacity = size + 1;
    }
    std::FILE* f = ::fdopen(fd, "r");
    if (f == nullptr) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    std::string& data = text.other;
    std::size_t size = 0;
    for (;;) {
        if (size == data.size()) {
            if (size == capacity)
                capacity *= 2;  // a file that grows while read, or not a regular one
            set_alloc_site(alloc_message, static_cast<long>(capacity));
            data.resize(capacity);
        }
        size += std::fread(data.data() + size, 1, data.size() - size, f);
        if (size < data.size()) {
            if (std::ferror(f)) {
                int err = errno;
                std::fclose(f);
                data.clear();
                return err;
            }
            break;
        }
    }
    std::fclose(f);
    data.resize(size);
    text.view = data;
    ORV_TRACE("read_table_file return OK, %zu bytes", size);
    return 0;
}

std::vector<table_piece> table_pieces(std::string_view text, bool one)
{
    const std::size_t min_piece_bytes = 1 << 16;
    const std::size_t count = one ? 1 : parallel_pieces(text.size(), min_piece_bytes);
    std::vector<table_piece> pieces;
    pieces.reserve(count);
    std::size_t from = 0;
    for (std::size_t end : line_piece_ends(text, count)) {
        pieces.push_back({text.substr(from, end - from), 0, 0});
        from = end;
    }
    run_pieces(pieces.size(), [&](std::size_t k) {
        const std::string_view t = pieces[k].text;
        std::size_t n = 0;
        if (t.empty())
            return;
        for (const char* p = t.data(); (p = static_cast<const char*>(std::memchr(p, '\n', t.data() + t.size() - p)));
             ++p)
            ++n;
        pieces[k].lines = n;
    });
    int first = 1;
    for (table_piece& p : pieces) {
        p.first_line = first;
        first += static_cast<int>(p.lines);
    }
    return pieces;
}
