#include "filemap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "options.h"

std::vector<filemap_entry> filemap_list;
int h_locked = 0;

namespace {

// The loaded map; entries keep views into it until the process ends.
std::unique_ptr<char[]> map_buffer;
std::size_t map_size = 0;

const int invalid_field_message[FIELD_COUNT] = {25, 32, 34, 36, 40, 42};
const int overlong_field_message[FIELD_COUNT] = {26, 33, 35, 37, 41, 43};

}  // namespace

void filemap_entry::set(int field, std::string value)
{
    if (!extra)
        extra = std::make_unique<entry_extra>();
    extra->value[field] = std::move(value);
    extra->owned |= 1u << field;
}

std::vector<std::string>& filemap_entry::dataset_field()
{
    if (!extra)
        extra = std::make_unique<entry_extra>();
    if (!extra->dataset_split) {
        extra->dataset_field = split_dataset_name(as_read(FIELD_DATASET));
        extra->dataset_split = true;
    }
    return extra->dataset_field;
}

std::vector<std::string>& filemap_entry::pathname_field()
{
    if (!extra)
        extra = std::make_unique<entry_extra>();
    if (!extra->pathname_split) {
        extra->pathname_field = split_pathname(as_read(FIELD_PATHNAME));
        extra->pathname_split = true;
    }
    return extra->pathname_field;
}

void orv_initialize_list()
{
    filemap_list.clear();
}

void orv_lock_filemap()
{
    h_locked = 1;
}

void orv_unlock_filemap()
{
    if (h_locked)
        h_locked = 0;
}

std::vector<std::string> split_dataset_name(std::string_view name)
{
    std::vector<std::string> parts(1);
    bool in_variable = false;
    for (char c : name) {
        if (c == '&') {
            in_variable = true;
            parts.back() += c;
        } else if (c == '.' && in_variable) {
            // the '.' after a variable name belongs to the variable
            in_variable = false;
            parts.back() += c;
        } else if (c == '.' || c == '(' || c == ')') {
            in_variable = false;
            if (parts.size() == max_name_parts)
                break;  // the reader has refused such names already
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

char dataset_part_overflow(std::string_view name)
{
    int parts = 1;
    bool in_variable = false;
    for (char c : name) {
        if (c == '&') {
            in_variable = true;
        } else if (c == '.' && in_variable) {
            in_variable = false;
        } else if (c == '.' || c == '(' || c == ')') {
            in_variable = false;
            if (++parts > max_name_parts)
                return c == '.' ? '.' : '(';
        }
    }
    return 0;
}

std::vector<std::string> split_pathname(std::string_view name)
{
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < name.size() && parts.size() < max_name_parts) {
        while (i < name.size() && name[i] == '/')
            ++i;
        std::size_t start = i;
        while (i < name.size() && name[i] != '/')
            ++i;
        if (i > start)
            parts.emplace_back(name.substr(start, i - start));
    }
    return parts;
}

namespace {

[[noreturn]] void input_failure(int err)
{
    print_sys_error("fopen()", err);
    orv_abort(23, h_fileinput.c_str(), err);
}

// Reads the whole file into map_buffer.
void read_whole_file(int fd)
{
    struct stat st;
    std::size_t capacity = 1 << 16;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        capacity = static_cast<std::size_t>(st.st_size) + 1;
    set_alloc_site(24, static_cast<long>(capacity));
    map_buffer.reset(new char[capacity]);
    map_size = 0;
    for (;;) {
        char probe;
        char* into = map_buffer.get() + map_size;
        std::size_t room = capacity - 1 - map_size;
        if (room == 0) {
            // Full: for a regular file this is its end, which a read of one
            // byte confirms without growing the buffer.
            into = &probe;
            room = 1;
        }
        ssize_t n = ::read(fd, into, room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            input_failure(err);
        }
        if (n == 0)
            break;
        if (into == &probe) {
            // A file that grows while read, or one that is not regular.
            std::size_t bigger = capacity * 2;
            set_alloc_site(24, static_cast<long>(bigger));
            std::unique_ptr<char[]> grown(new char[bigger]);
            std::memcpy(grown.get(), map_buffer.get(), map_size);
            map_buffer = std::move(grown);
            capacity = bigger;
            map_buffer[map_size] = probe;
        }
        map_size += static_cast<std::size_t>(n);
    }
    map_buffer[map_size] = '\0';
}

// Takes the six fields of a data line; false when a separator is missing.
bool take_fields(filemap_entry& entry, const char* line, const char* end, int lineno)
{
    const char* p = line;
    for (int field = 0; field < FIELD_COUNT; ++field) {
        const char* semi = static_cast<const char*>(std::memchr(p, ';', end - p));
        if (semi == nullptr) {
            ORV_TRACE("orv_load_file_map line %d: no separator for field %d", lineno, field + 1);
            orv_report(invalid_field_message[field], h_fileinput.c_str(), lineno);
            err_WARNING_flag = 1;
            return false;
        }
        std::size_t len = static_cast<std::size_t>(semi - p);
        if (len > field_limit[field]) {
            std::string value(p, len);
            orv_abort(overlong_field_message[field], value.c_str(), static_cast<int>(field_limit[field]));
        }
        entry.length[field] = static_cast<std::uint16_t>(len);
        if (field == FIELD_DATASET) {
            std::string_view name(p, len);
            if (char at = dataset_part_overflow(name)) {
                std::string value(name);
                orv_abort(at == '.' ? 28 : 30, value.c_str(), max_name_parts);
            }
        }
        p = semi + 1;
    }
    return true;
}

// Builds the entry list from the map in map_buffer.
void take_loaded_map()
{
    orv_initialize_list();
    orv_lock_filemap();

    const char* data = map_buffer.get();
    const char* const data_end = data + map_size;
    std::size_t lines = 1;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', data_end - p))); ++p)
        ++lines;
    set_alloc_site(24, static_cast<long>(sizeof(filemap_entry)));
    filemap_list.reserve(lines);
    // A line's text ends at a NUL byte, as it does for the C string functions.
    const bool has_nul = std::memchr(data, '\0', map_size) != nullptr;

    int lineno = 0;
    for (const char* line = data; line < data_end;) {
        const char* nl = static_cast<const char*>(std::memchr(line, '\n', data_end - line));
        const char* end = nl ? nl : data_end;
        const char* next = nl ? nl + 1 : data_end;
        ++lineno;
        if (has_nul) {
            if (const char* z = static_cast<const char*>(std::memchr(line, '\0', end - line)))
                end = z;
        }
        if (*line == '\n' || *line == '\r' || *line == '#') {
            line = next;
            continue;
        }
        filemap_entry entry;
        entry.line = line;
        if (take_fields(entry, line, end, lineno))
            filemap_list.push_back(std::move(entry));
        line = next;
    }
    orv_unlock_filemap();
}

}  // namespace

void orv_load_file_map()
{
    ORV_TRACE("orv_load_file_map begin, file %s", h_fileinput.c_str());
    int fd = ::open(h_fileinput.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        input_failure(errno);
    read_whole_file(fd);
    ::close(fd);
    take_loaded_map();
    ORV_TRACE("orv_load_file_map return OK, %zu entries", filemap_list.size());
}

void orv_load_file_map_from(std::string_view text)
{
    set_alloc_site(24, static_cast<long>(text.size()) + 1);
    map_buffer.reset(new char[text.size() + 1]);
    std::memcpy(map_buffer.get(), text.data(), text.size());
    map_buffer[text.size()] = '\0';
    map_size = text.size();
    take_loaded_map();
}

namespace {

// The output map is written to a temporary file beside it and linked into
// place only if the name is still free, so a run never replaces a file that
// appeared meanwhile and never leaves a half-written map under the name.
class output_file {
public:
    ~output_file()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!temp_.empty())
            ::unlink(temp_.c_str());
    }

    void open()
    {
        std::string dir = ".";
        std::string base = h_fileoutput;
        if (auto slash = h_fileoutput.rfind('/'); slash != std::string::npos) {
            dir = slash == 0 ? "/" : h_fileoutput.substr(0, slash);
            base = h_fileoutput.substr(slash + 1);
        }
        // Cut, so that the longest name a directory takes still leaves room.
        std::string name = dir + "/." + base.substr(0, 64) + ".XXXXXX";
        fd_ = ::mkstemp(name.data());
        if (fd_ < 0)
            fail("fopen()", errno);
        temp_ = name;
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
        buffer_.reserve(capacity);
    }

    void write(std::string_view text)
    {
        if (buffer_.size() + text.size() > capacity)
            flush();
        if (text.size() > capacity) {
            write_all(text.data(), text.size());
            return;
        }
        buffer_.append(text);
    }

    void commit()
    {
        flush();
        // On disk before it has the name: a crash later cannot leave an
        // empty or partial map under it.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != ENOTSUP)
            fail("fsync()", errno);
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            fail("close()", errno);
        if (::link(temp_.c_str(), h_fileoutput.c_str()) != 0) {
            int err = errno;
            if (err == EEXIST)
                name_taken();
            // File systems without hard links can still refuse to replace.
            if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, h_fileoutput.c_str(), RENAME_NOREPLACE) != 0) {
                if (errno == EEXIST)
                    name_taken();
                fail("link()", err);
            }
            temp_.clear();
            return;
        }
        ::unlink(temp_.c_str());
        temp_.clear();
    }

private:
    static constexpr std::size_t capacity = 1 << 20;

    void flush()
    {
        write_all(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    void write_all(const char* data, std::size_t size)
    {
        while (size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail("write()", errno);
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    [[noreturn]] void fail(const char* label, int err)
    {
        print_sys_error(label, err);
        orv_abort(153, h_fileoutput.c_str(), err);
    }

    [[noreturn]] void name_taken()
    {
        orv_report(154);
        print_Usage(__LINE__, nullptr);
        end_run(2);
    }

    int fd_ = -1;
    std::string temp_;
    std::string buffer_;
};

}  // namespace

void orv_write_file_map()
{
    ORV_TRACE("orv_write_file_map begin, file %s", h_fileoutput.c_str());
    if (h_fileinput == h_fileoutput) {
        orv_report(152);
        print_Usage(__LINE__, nullptr);
        end_run(2);
    }
    output_file out;
    out.open();
    for (const auto& entry : filemap_list) {
        if (entry.deleted)
            continue;
        if (entry.unchanged_text()) {
            out.write(entry.text_as_read());
        } else {
            for (int field = 0; field < FIELD_COUNT; ++field) {
                out.write(entry.get(field));
                out.write(";");
            }
        }
        out.write("\n");
    }
    out.commit();
    ORV_TRACE("orv_write_file_map return OK");
}
