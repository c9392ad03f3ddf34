#include "filemap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "console.h"
#include "huge_array.h"
#include "options.h"

std::vector<filemap_entry> filemap_list;
int h_locked = 0;
void (*load_companion)() = nullptr;

namespace {

std::atomic<std::size_t> published_entries{0};
std::atomic<bool> all_published{false};
std::atomic<bool> list_ready{false};

}  // namespace

// A pause for work that waits on the reader, short beside the reading, and
// not a spin that would take the processor from it.
void pause_for_reader()
{
    if (background_stop_requested())
        throw background_stop{};
    std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void wait_for_list()
{
    while (!list_ready.load(std::memory_order_acquire))
        pause_for_reader();
}

bool wait_for_entry(std::size_t i)
{
    wait_for_list();
    for (;;) {
        const bool all = entries_all_read();
        if (i < entries_read())
            return true;
        if (all)
            return false;
        pause_for_reader();
    }
}

std::size_t entries_read()
{
    return published_entries.load(std::memory_order_acquire);
}

bool entries_all_read()
{
    return all_published.load(std::memory_order_acquire);
}

[[noreturn]] void storage_exhausted()
{
    // As operator new does: the handler reports and ends the run, which a
    // thrown bad_alloc could not do without storage of its own.
    if (std::new_handler handler = std::get_new_handler())
        handler();
    throw std::bad_alloc();
}

namespace {

// Storage handed out in large pieces: the loaded map, which entries keep
// views into, and the blocks that replaced texts are carved from. A run keeps
// them to its end; loading a map anew in one process releases them.
struct storage_piece {
    void* base = nullptr;
    std::size_t length = 0;  // of a mapping; 0 for storage from malloc
};
std::vector<storage_piece> pieces;

void release_storage()
{
    for (const storage_piece& piece : pieces) {
        if (piece.length != 0)
            ::munmap(piece.base, piece.length);
        else
            std::free(piece.base);
    }
    pieces.clear();
}

char* map_buffer = nullptr;
std::size_t map_size = 0;

// One piece of storage, asked for directly from the system in huge pages
// when it is large: a map of a million entries is read in a fraction of the
// time that small pages need. The scan of the map reads a word beyond its
// end, so there is always room for one.
char* map_storage(std::size_t size)
{
    const std::size_t huge = std::size_t(2) << 20;
    pieces.reserve(pieces.size() + 1);
    if (size < huge) {
        void* p = std::malloc(size + sizeof(std::uint64_t));
        if (p == nullptr)
            storage_exhausted();
        pieces.push_back({p, 0});
        return static_cast<char*>(p);
    }
    std::size_t length = (size + huge - 1) / huge * huge + huge;
    void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        storage_exhausted();
    pieces.push_back({p, length});
    auto base = reinterpret_cast<std::uintptr_t>(p);
    auto aligned = (base + huge - 1) / huge * huge;
    ::madvise(reinterpret_cast<void*>(aligned), length - (aligned - base), MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

const int invalid_field_message[FIELD_COUNT] = {25, 32, 34, 36, 40, 42};
const int overlong_field_message[FIELD_COUNT] = {26, 33, 35, 37, 41, 43};

}  // namespace

std::string_view filemap_entry::as_read(int field) const
{
    if (rebuilt == nullptr)
        return get(field);
    const char* p = line;
    for (int i = 0; i < field; ++i)
        p = std::strchr(p, ';') + 1;
    const char* semi = std::strchr(p, ';');
    return std::string_view(p, static_cast<std::size_t>(semi - p));
}

namespace {

// The texts of entries whose fields were replaced: many small pieces that
// live until the run ends, carved from blocks that grow with the need.
char* text_next = nullptr;
std::size_t text_left = 0;

// Bytes of the loaded map that rewritten lines have left free: from the end
// of the text last written there to where the next line begins. A line
// rewritten right after it may begin there, so that lines that grow can use
// what lines before them gave up.
char* slack_begin = nullptr;
char* slack_end = nullptr;
std::string line_scratch;

bool in_loaded_map(const char* p)
{
    return p >= map_buffer && p < map_buffer + map_size;
}

// A map loaded anew in one process: what the last one held goes.
void begin_new_map()
{
    filemap_list.clear();
    release_storage();
    text_next = nullptr;
    text_left = 0;
    slack_begin = nullptr;
    slack_end = nullptr;
}

char* text_storage(std::size_t size)
{
    static std::size_t block = std::size_t(1) << 16;
    char*& next = text_next;
    std::size_t& left = text_left;
    if (size > left) {
        if (block < (std::size_t(32) << 20))
            block *= 2;
        std::size_t want = std::max(block, size);
        set_alloc_site(24, static_cast<long>(want));
        next = map_storage(want);
        left = want;
    }
    char* p = next;
    next += size;
    left -= size;
    return p;
}

}  // namespace

void filemap_entry::put_fields(char* out, int field, std::string_view value) const
{
    const std::string_view text = fields_text();
    const std::string_view old = get(field);
    const std::size_t before = static_cast<std::size_t>(old.data() - text.data());
    std::memcpy(out, text.data(), before);
    std::memcpy(out + before, value.data(), value.size());
    std::memcpy(out + before + value.size(), old.data() + old.size(), text.size() - before - old.size());
}

void filemap_entry::set(int field, std::string_view value)
{
    const std::size_t total = fields_text().size() - length[field] + value.size();
    // With its line end, so that the writer can take it with its neighbours.
    char* next = text_storage(total + 1);
    put_fields(next, field, value);
    next[total] = '\n';
    rebuilt = next;
    length[field] = static_cast<std::uint16_t>(value.size());
}

void filemap_entry::rewrite(int field, std::string_view value)
{
    char* const end = line + room;
    const std::size_t current = fields_text().size();
    // Where the new text may go: [start, limit).
    char* start = line;
    char* limit = end;
    if (rebuilt == nullptr) {
        if (slack_end == line)
            start = slack_begin;
    } else if (in_loaded_map(rebuilt)) {
        // Placed by an earlier rewrite. The bytes behind its text are its
        // own only while no later line has been given them.
        start = const_cast<char*>(rebuilt);
        if (!(slack_end == end && slack_begin == start + current))
            limit = start + current;
    } else {
        set(field, value);
        return;
    }
    const std::size_t total = current - length[field] + value.size();
    const bool aliased = value.data() < end && start < value.data() + value.size();
    if (aliased || total > static_cast<std::size_t>(limit - start)) {
        set(field, value);
        if (!aliased && limit == end) {
            // The line as read is given up: its bytes are free from now on.
            slack_begin = start;
            slack_end = end;
        }
        return;
    }
    // Made aside first: the new place may overlap the current text.
    line_scratch.resize(total);
    put_fields(line_scratch.data(), field, value);
    std::memcpy(start, line_scratch.data(), total);
    std::size_t used = total;
    // With its line end where there is room, so that the writer can take it
    // with its neighbours.
    if (total < static_cast<std::size_t>(limit - start))
        start[used++] = '\n';
    rebuilt = start;
    length[field] = static_cast<std::uint16_t>(value.size());
    if (limit == end) {
        slack_begin = start + used;
        slack_end = end;
    }
}

namespace {

struct entry_splits {
    const filemap_entry* owner = nullptr;
    bool dataset_done = false;
    bool pathname_done = false;
    std::vector<std::string> dataset_field;
    std::vector<std::string> pathname_field;
};
entry_splits splits;

entry_splits& splits_of(const filemap_entry* entry)
{
    if (splits.owner != entry) {
        splits.owner = entry;
        splits.dataset_done = false;
        splits.pathname_done = false;
    }
    return splits;
}

}  // namespace

std::vector<std::string>& filemap_entry::dataset_field()
{
    entry_splits& s = splits_of(this);
    if (!s.dataset_done) {
        s.dataset_field = split_dataset_name(as_read(FIELD_DATASET));
        s.dataset_done = true;
    }
    return s.dataset_field;
}

const std::vector<std::string>* filemap_entry::dataset_field_made() const
{
    return splits.owner == this && splits.dataset_done ? &splits.dataset_field : nullptr;
}

std::vector<std::string>& filemap_entry::pathname_field()
{
    entry_splits& s = splits_of(this);
    if (!s.pathname_done) {
        s.pathname_field = split_pathname(as_read(FIELD_PATHNAME));
        s.pathname_done = true;
    }
    return s.pathname_field;
}

void forget_entry_splits()
{
    splits = entry_splits{};
}

void orv_initialize_list()
{
    ORV_TRACE("orv_initialize_list begin");
    filemap_list.clear();
    // A new entry may come to stand where the owner of the splits stood.
    splits = entry_splits{};
    ORV_TRACE("orv_initialize_list return OK");
}

void orv_lock_filemap()
{
    ORV_TRACE("orv_lock_filemap begin");
    h_locked = 1;
    ORV_TRACE("orv_lock_filemap return OK");
}

void orv_unlock_filemap()
{
    ORV_TRACE("orv_unlock_filemap begin, h_locked=%d", h_locked);
    if (h_locked)
        h_locked = 0;
    ORV_TRACE("orv_unlock_filemap return OK");
}

std::vector<std::string> split_dataset_name(std::string_view name)
{
    std::vector<std::string> parts;
    for_each_dataset_part(name, [&](std::string_view part) { parts.emplace_back(part); });
    return parts;
}

namespace {

// Bytes equal to zero in v: exact, one high bit per such byte.
inline std::uint64_t zero_bytes(std::uint64_t v)
{
    const std::uint64_t low7 = 0x7f7f7f7f7f7f7f7full;
    return ~(((v & low7) + low7) | v | low7);
}

// The number of ".", "(" and ")" in a name, eight bytes at a time.
int separator_count(std::string_view name)
{
    const std::uint64_t ones = 0x0101010101010101ull;
    int count = 0;
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t v;
        std::memcpy(&v, name.data() + i, sizeof v);
        std::uint64_t hits = zero_bytes(v ^ (ones * '.')) | zero_bytes(v ^ (ones * '(')) |
                             zero_bytes(v ^ (ones * ')'));
        // one bit per byte found; the product sums them in the top byte
        count += static_cast<int>(((hits >> 7) * ones) >> 56);
    }
    for (; i < name.size(); ++i)
        count += name[i] == '.' || name[i] == '(' || name[i] == ')';
    return count;
}

}  // namespace

char dataset_part_overflow(std::string_view name)
{
    // Fewer separators than parts allowed cannot overflow; most names are short.
    if (name.size() < max_name_parts)
        return 0;
    if (separator_count(name) < max_name_parts)
        return 0;
    return for_each_dataset_part(name, [](std::string_view) {});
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

// Reads from the file, retrying after a signal; a failure ends the run.
std::size_t read_some(int fd, char* into, std::size_t size)
{
    for (;;) {
        ssize_t n = ::read(fd, into, size);
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR) {
            int err = errno;
            ::close(fd);
            input_failure(err);
        }
    }
}

// Reads the whole file into map_buffer: the text and a terminating zero.
// New storage is cleared by the system page by page as it is first written,
// which for a large map takes as long as reading the file into it. While
// the map is read, a second thread has the pages ahead made ready, and the
// reading only copies. Nothing is written to them: what was read stays.
class pages_ahead {
public:
    pages_ahead(char* base, std::size_t size)
    {
#ifdef MADV_POPULATE_WRITE
        if (size < (std::size_t(16) << 20))
            return;
        try {
            helper_ = std::thread([this, base, size] {
                const std::size_t step = std::size_t(4) << 20;
                const auto page = reinterpret_cast<std::uintptr_t>(base) & ~std::uintptr_t(4095);
                char* from = reinterpret_cast<char*>(page);
                char* const end = base + size;
                for (; from < end && !done_.load(std::memory_order_relaxed); from += step) {
                    const std::size_t length = std::min<std::size_t>(step, static_cast<std::size_t>(end - from));
                    if (::madvise(from, (length + 4095) & ~std::size_t(4095), MADV_POPULATE_WRITE) != 0)
                        return;
                }
            });
        } catch (const std::system_error&) {
        }
#else
        (void)base;
        (void)size;
#endif
    }
    ~pages_ahead()
    {
        done_.store(true, std::memory_order_relaxed);
        if (helper_.joinable())
            helper_.join();
    }
    pages_ahead(const pages_ahead&) = delete;
    pages_ahead& operator=(const pages_ahead&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread helper_;
};

void read_whole_file(int fd)
{
    struct stat st;
    std::size_t capacity = 1 << 16;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        capacity = static_cast<std::size_t>(st.st_size) + 1;
    begin_new_map();
    set_alloc_site(24, static_cast<long>(capacity));
    map_buffer = map_storage(capacity);
    map_size = 0;
    pages_ahead ready(map_buffer, capacity);
    for (;;) {
        if (map_size + 1 == capacity) {
            // Full: a byte more means a file that grows while read, or one
            // that is not regular.
            char more;
            if (read_some(fd, &more, 1) == 0)
                break;
            std::size_t bigger = capacity * 2;
            set_alloc_site(24, static_cast<long>(bigger));
            char* grown = map_storage(bigger);
            std::memcpy(grown, map_buffer, map_size);
            map_buffer = grown;  // the smaller piece goes with the map
            capacity = bigger;
            map_buffer[map_size++] = more;
            continue;
        }
        std::size_t n = read_some(fd, map_buffer + map_size, capacity - 1 - map_size);
        if (n == 0)
            break;
        map_size += n;
    }
    map_buffer[map_size] = '\0';
}

// The first ";", newline or NUL from p on, eight bytes at a time. The map
// always ends with a NUL and the storage behind it is readable.
inline const char* find_separator(const char* p)
{
    const std::uint64_t ones = 0x0101010101010101ull;
    for (;;) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        std::uint64_t hits = zero_bytes(v ^ (ones * ';')) | zero_bytes(v ^ (ones * '\n')) | zero_bytes(v);
        if (hits != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return p + std::countr_zero(hits) / 8;
            else
                return p + std::countl_zero(hits) / 8;
        }
        p += sizeof v;
    }
}

// Takes the six fields of the data line at `line`; false when a separator is
// missing. Sets `stop` to where the line's text ends or its sixth ";" is.
bool take_fields(filemap_entry& entry, const char* line, int lineno, const char*& stop)
{
    const char* p = line;
    for (int field = 0; field < FIELD_COUNT; ++field) {
        const char* q = find_separator(p);
        if (*q != ';') {
            stop = q;
            ORV_TRACE("orv_load_file_map line %d: no separator for field %d", lineno, field + 1);
            orv_report(invalid_field_message[field], h_fileinput.c_str(), lineno);
            err_WARNING_flag = 1;
            return false;
        }
        std::size_t len = static_cast<std::size_t>(q - p);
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
        p = q + 1;
    }
    stop = p;
    return true;
}

// Builds the entry list from the map in map_buffer.
void take_loaded_map()
{
    list_ready.store(false, std::memory_order_release);
    orv_initialize_list();
    orv_lock_filemap();

    char* data = map_buffer;
    const char* const data_end = data + map_size;
    std::size_t lines = 1;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', data_end - p))); ++p)
        ++lines;
    set_alloc_site(24, static_cast<long>(sizeof(filemap_entry)));
    filemap_list.reserve(lines);
    // The list of a large map in huge pages too, where the allocator gave it
    // pages of its own: far fewer faults as it fills.
    if (const std::size_t bytes = filemap_list.capacity() * sizeof(filemap_entry); bytes >= (std::size_t(8) << 20)) {
        const std::size_t huge = std::size_t(2) << 20;
        const auto begin = reinterpret_cast<std::uintptr_t>(filemap_list.data());
        const std::uintptr_t from = (begin + huge - 1) / huge * huge;
        const std::uintptr_t to = (begin + bytes) / huge * huge;
        if (to > from)
            ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    // Never more entries than lines: the list does not move from now on.
    published_entries.store(0, std::memory_order_release);
    all_published.store(false, std::memory_order_release);
    list_ready.store(true, std::memory_order_release);
    if (load_companion != nullptr) {
        void (*companion)() = load_companion;
        load_companion = nullptr;
        companion();
    }
    int lineno = 0;
    for (char* line = data; line < data_end;) {
        ++lineno;
        const char* stop = line;
        bool taken = false;
        if (*line != '\n' && *line != '\r' && *line != '#') {
            filemap_entry entry;
            entry.line = line;
            taken = take_fields(entry, line, lineno, stop);
            if (taken)
                filemap_list.push_back(std::move(entry));
        }
        // The rest of the line is ignored: what follows the sixth ";", and
        // anything behind a NUL byte.
        const char* nl = *stop == '\n' ? stop
                                        : static_cast<const char*>(std::memchr(stop, '\n', data_end - stop));
        char* next = nl ? line + (nl - line) + 1 : line + (data_end - line);
        if (taken) {
            filemap_list.back().room = static_cast<std::uint16_t>(std::min<std::size_t>(next - line, UINT16_MAX));
            // Handed over in batches: a count and entries that another
            // thread reads while they are still being written would have
            // their storage passed to and fro between the processors. Near
            // the end smaller ones, so that it is not left far behind.
            const std::size_t batch = lines - static_cast<std::size_t>(lineno) < 65536 ? 4096 : 65536;
            if (filemap_list.size() % batch == 0)
                published_entries.store(filemap_list.size(), std::memory_order_release);
        }
        line = next;
    }
    published_entries.store(filemap_list.size(), std::memory_order_release);
    all_published.store(true, std::memory_order_release);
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
    begin_new_map();
    set_alloc_site(24, static_cast<long>(text.size()) + 1);
    map_buffer = map_storage(text.size() + 1);
    std::memcpy(map_buffer, text.data(), text.size());
    map_buffer[text.size()] = '\0';
    map_size = text.size();
    take_loaded_map();
}
