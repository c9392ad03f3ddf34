#include "filemap_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

#include "byte_scan.h"
#include "console.h"
#include "filemap.h"
#include "map_storage.h"
#include "name_split.h"
#include "options.h"
#include "parallel.h"

namespace {

// The text of the map loaded, followed by a NUL byte.
char* map_buffer = nullptr;
std::size_t map_size = 0;

const int invalid_field_message[FIELD_COUNT] = {25, 32, 34, 36, 40, 42};
const int overlong_field_message[FIELD_COUNT] = {26, 33, 35, 37, 41, 43};

const std::size_t page_size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// The part of the address space where the map file is mapped, and whether
// pages of it were lost since.
std::atomic<char*> mapped_begin{nullptr};
std::atomic<char*> mapped_end{nullptr};
// Atomic: threads that read the map at once may each meet a lost page.
std::atomic<bool> mapped_pages_lost{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");
// The file mapped: a write from the map fails where pages are lost, without
// a fault, so its size is looked at too.
dev_t mapped_device = 0;
ino_t mapped_inode = 0;

// A map loaded anew in one process: what the last one held goes.
void begin_new_map()
{
    filemap_list.clear();
    release_map_storage();
    forget_entry_texts();
    mapped_begin.store(nullptr, std::memory_order_relaxed);
}

// A page of the mapped map that the file no longer holds (it was cut short)
// faults. From there on the map reads as zero bytes, which the reader takes
// for its end, and the run, which asks before it commits to a result,
// reports it. Any other fault is left to the default action.
void lost_page(int sig, siginfo_t* info, void*)
{
    char* const addr = static_cast<char*>(info->si_addr);
    char* const begin = mapped_begin.load(std::memory_order_relaxed);
    char* const end = mapped_end.load(std::memory_order_relaxed);
    if (info->si_code > 0 && begin != nullptr && addr >= begin && addr < end) {
        auto page = reinterpret_cast<std::uintptr_t>(addr) & ~(std::uintptr_t(page_size) - 1);
        const auto length = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(end) - page);
        // Straight to the system: the handler must not go through wrappers
        // that a sanitizer puts around mmap.
        long p = ::syscall(SYS_mmap, page, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                           -1, 0);
        if (p == static_cast<long>(page)) {
            mapped_pages_lost.store(true, std::memory_order_relaxed);
            return;
        }
    }
    std::signal(sig, SIG_DFL);
    if (info->si_code <= 0)
        std::raise(sig);
}

[[noreturn]] void input_failure(int err)
{
    orv_abort_sys("fopen()", err, 23, h_fileinput.c_str(), err);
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
void read_whole_file(int fd, std::size_t capacity)
{
    set_alloc_site(24, static_cast<long>(capacity));
    map_buffer = map_storage(capacity);
    map_size = 0;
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

// Maps a regular file of `size` bytes privately, followed by a page of zero
// bytes; false where the file system cannot map it. The file is never
// written.
bool map_whole_file(int fd, const struct stat& st)
{
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::size_t file_pages = (size + page_size - 1) / page_size * page_size;
    const std::size_t length = file_pages + page_size;
    set_alloc_site(24, static_cast<long>(size) + 1);
    make_room_for_piece();
    void* room = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED)
        storage_exhausted();
    void* p = ::mmap(room, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0);
    if (p == MAP_FAILED) {
        ::munmap(room, length);
        if (errno == ENOMEM)
            storage_exhausted();
        return false;
    }
    keep_mapping(room, length);
    map_buffer = static_cast<char*>(p);
    map_size = size;
    static const bool handled = [] {
        struct sigaction action = {};
        action.sa_sigaction = lost_page;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, nullptr) == 0;
    }();
    (void)handled;
    mapped_pages_lost.store(false, std::memory_order_relaxed);
    mapped_device = st.st_dev;
    mapped_inode = st.st_ino;
    mapped_begin.store(map_buffer, std::memory_order_relaxed);
    mapped_end.store(map_buffer + file_pages, std::memory_order_relaxed);
    // A file that grew since its size was taken shows more of itself in its
    // last page.
    if (map_buffer[map_size] != '\0')
        map_buffer[map_size] = '\0';
    ORV_TRACE("orv_load_file_map mapped %zu bytes", map_size);
    return true;
}

// A small map is read: a mapping costs more than it spares there.
const std::size_t mapped_from = std::size_t(2) << 20;

void load_map_text(int fd)
{
    struct stat st;
    std::size_t capacity = 1 << 16;
    begin_new_map();
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const auto size = static_cast<std::size_t>(st.st_size);
        if (size >= mapped_from && map_whole_file(fd, st))
            return;
        capacity = size + 1;
    }
    read_whole_file(fd, capacity);
}

// Takes the six fields of the data line at `line`; false when a separator is
// missing or a field is fatal. Sets `stop` to where the line's text ends or
// its sixth ";" is.
bool take_fields(filemap_entry& entry, const char* line, int lineno, const std::string& name, reader_log& log,
                 const char*& stop)
{
    const char* p = line;
    // The separators (";", newline, NUL) a window at a time, each cleared as
    // it is taken. The map always ends with a NUL and the storage behind it
    // holds a window more.
    const char* window = line;
    std::uint64_t separators = window_hits<';', '\n', '\0'>(window);
    for (int field = 0; field < FIELD_COUNT; ++field) {
        while (separators == 0) {
            window += window_bytes;
            separators = window_hits<';', '\n', '\0'>(window);
        }
        const char* q = window + std::countr_zero(separators);
        separators &= separators - 1;
        if (*q != ';') {
            stop = q;
            READER_TRACE(log, lineno, "orv_load_file_map line %d: no separator for field %d", lineno, field + 1);
            log.warning(invalid_field_message[field], lineno, diagnostic::text_value, lineno, name);
            return false;
        }
        std::size_t len = static_cast<std::size_t>(q - p);
        if (len > field_limit[field]) {
            log.fatal(overlong_field_message[field], lineno, diagnostic::text_value,
                      static_cast<long>(field_limit[field]), std::string(p, len));
            return false;
        }
        entry.length[field] = static_cast<std::uint16_t>(len);
        if (field == FIELD_DATASET) {
            // The storage behind the map holds a window more.
            if (char at = dataset_part_overflow_in_window(p, len)) {
                log.fatal(at == '.' ? 28 : 30, lineno, diagnostic::text_value, max_name_parts, std::string(p, len));
                return false;
            }
        }
        p = q + 1;
    }
    stop = p;
    return true;
}

bool is_data_line(char first)
{
    return first != '\n' && first != '\r' && first != '#';
}

}  // namespace

std::size_t parse_map_lines(char* begin, char* end, int first_line, const std::string& name, filemap_entry* out,
                            reader_log& log)
{
    std::size_t taken = 0;
    int lineno = first_line - 1;
    for (char* line = begin; line < end && !log.stopped();) {
        ++lineno;
        const char* stop = line;
        bool took = false;
        if (is_data_line(*line)) {
            filemap_entry entry;
            entry.line = line;
            took = take_fields(entry, line, lineno, name, log, stop);
            if (took)
                out[taken] = entry;
        }
        // The rest of the line is ignored: what follows the sixth ";", and
        // anything behind a NUL byte.
        const char* nl = *stop == '\n' ? stop : static_cast<const char*>(std::memchr(stop, '\n', end - stop));
        char* next = nl ? line + (nl - line) + 1 : end;
        if (took)
            out[taken++].room = static_cast<std::uint16_t>(std::min<std::size_t>(next - line, UINT16_MAX));
        line = next;
    }
    return taken;
}

namespace {

// A part of the map parsed on its own: whole lines.
struct map_piece {
    char* begin = nullptr;
    char* end = nullptr;
    int lines = 0;             // lines that begin in it
    std::size_t data_lines = 0;  // of them, those that are no comment or blank line
    int first_line = 0;
    std::size_t first_slot = 0;  // where its entries go in the list
    std::size_t entries = 0;
    reader_log log;
};

// Counts the lines that begin in the piece, and the data lines of them, a
// block at a time: every newline but one in the piece's last byte begins a
// line.
void count_lines(map_piece& piece)
{
    if (piece.begin == piece.end) {
        piece.lines = 0;
        piece.data_lines = 0;
        return;
    }
    const char* p = piece.begin;
    const char* const last = piece.end - 1;
    int lines = 1;
    std::size_t other = !is_data_line(*p);
    for (; p + block_bytes <= last; p += block_bytes) {
        for (std::uint32_t hits = block_hits<'\n'>(p); hits != 0; hits &= hits - 1) {
            ++lines;
            other += !is_data_line(p[std::countr_zero(hits) + 1]);
        }
    }
    for (; p < last; ++p) {
        if (*p == '\n') {
            ++lines;
            other += !is_data_line(p[1]);
        }
    }
    piece.lines = lines;
    piece.data_lines = static_cast<std::size_t>(lines) - other;
}

// Builds the entry list from the map in map_buffer, the map cut into pieces
// at line ends and the pieces parsed at once; then reports what the map's
// lines raised, in their order.
void take_loaded_map()
{
    orv_initialize_list();
    orv_lock_filemap();
    set_loaded_map(map_buffer, map_size);

    char* const data = map_buffer;
    const std::size_t count = pieces_for(work_kind::text_bytes, map_size);
    std::vector<map_piece> piece(count);
    const std::vector<std::size_t> ends = line_piece_ends(std::string_view(data, map_size), count);
    char* from = data;
    for (std::size_t k = 0; k < count; ++k) {
        piece[k].begin = from;
        piece[k].end = from = data + ends[k];
        piece[k].log = reader_log(orv_debugfd != nullptr);
    }
    const std::string& name = h_fileinput;
    filemap_entry* out = nullptr;
    auto parse_map = [&] {
        run_pieces(count, [&](std::size_t k) { count_lines(piece[k]); });
        int line = 1;
        std::size_t slots = 0;
        for (map_piece& p : piece) {
            p.first_line = line;
            p.first_slot = slots;
            line += p.lines;
            slots += p.data_lines;
        }
        set_alloc_site(24, static_cast<long>(sizeof(filemap_entry)));
        filemap_list.make_room(slots);
        out = filemap_list.data();
        run_pieces(count, [&](std::size_t k) {
            map_piece& p = piece[k];
            p.entries = parse_map_lines(p.begin, p.end, p.first_line, name, out + p.first_slot, p.log);
        });
    };
    parse_map();
    orv_check_map_unchanged();
    std::size_t size = 0;
    for (map_piece& p : piece) {
        report_diagnostics(p.log.list(), true);
        // Lines left out leave gaps: the entries close up in order.
        if (size != p.first_slot && p.entries > 0)
            std::memmove(out + size, out + p.first_slot, p.entries * sizeof(filemap_entry));
        size += p.entries;
    }
    filemap_list.set_size(size);
    orv_unlock_filemap();
}

}  // namespace

bool map_input_changed()
{
    if (mapped_begin.load(std::memory_order_relaxed) == nullptr)
        return false;
    if (mapped_pages_lost.load(std::memory_order_relaxed))
        return true;
    struct stat st;
    return ::stat(h_fileinput.c_str(), &st) == 0 && st.st_dev == mapped_device && st.st_ino == mapped_inode &&
           static_cast<std::size_t>(st.st_size) < map_size;
}

void orv_check_map_unchanged()
{
    if (!map_input_changed())
        return;
    ORV_TRACE("orv_check_map_unchanged: %s changed while it was read", h_fileinput.c_str());
    print_sys_label("mmap()", "input file changed while it was read");
    orv_abort(23, h_fileinput.c_str(), EIO);
}

void orv_load_file_map()
{
    ORV_TRACE("orv_load_file_map begin, file %s", h_fileinput.c_str());
    int fd = ::open(h_fileinput.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        input_failure(errno);
    load_map_text(fd);
    ::close(fd);
    take_loaded_map();
    orv_check_map_unchanged();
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
