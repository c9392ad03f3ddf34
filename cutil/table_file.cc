// Reading a table's file, and cutting it into pieces of whole lines.
#include "table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "byte_order_mark.h"
#include "console.h"
#include "parallel.h"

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
        capacity = static_cast<std::size_t>(st.st_size) + 1;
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
    text.view.remove_prefix(byte_order_mark_length(text.view));
    ORV_TRACE("read_table_file return OK, %zu bytes", size);
    return 0;
}

std::vector<table_piece> table_pieces(std::string_view text)
{
    const std::size_t count = pieces_for(work_kind::text_bytes, text.size());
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
