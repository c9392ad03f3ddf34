#include "table_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "parallel.h"

int read_table_file(const std::string& name, std::string& text, int alloc_message)
{
    ORV_TRACE("read_table_file begin, file %s", name.c_str());
    std::FILE* f = std::fopen(name.c_str(), "r");
    if (f == nullptr)
        return errno;
    // One byte more than a regular file holds, so that its end shows in a
    // short first read.
    std::size_t capacity = 1 << 16;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode))
        capacity = static_cast<std::size_t>(st.st_size) + 1;
    std::size_t size = 0;
    for (;;) {
        if (size == text.size()) {
            if (size == capacity)
                capacity *= 2;  // a file that grows while read, or not a regular one
            set_alloc_site(alloc_message, static_cast<long>(capacity));
            text.resize(capacity);
        }
        size += std::fread(text.data() + size, 1, text.size() - size, f);
        if (size < text.size()) {
            if (std::ferror(f)) {
                int err = errno;
                std::fclose(f);
                text.clear();
                return err;
            }
            break;
        }
    }
    std::fclose(f);
    text.resize(size);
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
    for (std::size_t k = 0; k < count && from < text.size(); ++k) {
        std::size_t to = text.size();
        if (k + 1 < count) {
            // Behind the first line end from where an even cut would fall.
            const std::size_t nl = text.find('\n', std::max(from, text.size() / count * (k + 1)));
            to = nl == std::string_view::npos ? text.size() : nl + 1;
        }
        pieces.push_back({text.substr(from, to - from), 0, 0});
        from = to;
    }
    if (pieces.empty())
        pieces.push_back({text, 1, 0});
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
