#include "table_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "console.h"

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
