// The input map's text: opened, mapped or read, with the guard against a
// file that changes meanwhile.
#include "map_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "byte_scan.h"
#include "console.h"
#include "filemap_entry.h"
#include "options.h"
#include "parallel.h"
#include "piece_storage.h"
#include "text_sum.h"

namespace {

// The text of the map loaded, followed by a NUL byte.
char* map_buffer = nullptr;
std::size_t map_size = 0;

const std::size_t page_size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// The part of the address space where the map file is mapped, and whether
// pages of it were lost since.
std::atomic<char*> mapped_begin{nullptr};
std::atomic<char*> mapped_end{nullptr};
// Atomic: threads that read the map at once may each meet a lost page.
std::atomic<bool> mapped_pages_lost{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");
// The file mapped, kept open: its size and times when it was opened, to
// be compared again before the run commits to a result. A write from the
// map fails where pages are lost, without a fault, so its size is looked
// at too.
int input_fd = -1;
struct stat input_state;
// The sums of the text as the reader scanned it, and whether they were
// compared with the file since.
std::vector<map_piece_sum> kept_sums;
bool sums_checked = false;
// Set from the threads of a change that gives back the pages it is done with.
std::atomic<bool> pages_given_back{false};

[[noreturn]] void changed_while_read(const char* label)
{
    ORV_TRACE("orv_check_map_unchanged: %s changed while it was read", h_fileinput.c_str());
    print_sys_label(label, "input file changed while it was read");
    orv_abort(23, h_fileinput.c_str(), EIO);
}

bool same_state(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec && a.st_ino == b.st_ino &&
           a.st_dev == b.st_dev;
}

// A map loaded anew in one process: what the last one held goes.
void begin_new_map()
{
    release_map_storage();
    kept_sums.clear();
    sums_checked = false;
    pages_given_back.store(false, std::memory_order_relaxed);
    mapped_begin.store(nullptr, std::memory_order_relaxed);
    if (input_fd >= 0)
        ::close(input_fd);
    input_fd = -1;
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
    reserve_storage_piece();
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
    input_fd = fd;
    input_state = st;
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

void load_text(int fd)
{
    struct stat st;
    std::size_t capacity = 1 << 16;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const auto size = static_cast<std::size_t>(st.st_size);
        if (size >= mapped_from && map_whole_file(fd, st))
            return;
        capacity = size + 1;
        read_whole_file(fd, capacity);
        // The copy is the map from now on, if the file held still while it
        // was read.
        struct stat after;
        if (::fstat(fd, &after) != 0 || !same_state(st, after)) {
            ::close(fd);
            changed_while_read("read()");
        }
        return;
    }
    read_whole_file(fd, capacity);
}

}  // namespace

loaded_map load_map_text(const std::string& name)
{
    begin_new_map();
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        input_failure(errno);
    // Whatever storage the text lacks is told as an entry's.
    set_alloc_site(24, entry_record_bytes);
    load_text(fd);
    // A mapped file stays open, for its state to be compared.
    if (fd != input_fd)
        ::close(fd);
    return {map_buffer, map_size};
}

loaded_map copy_map_text(std::string_view text)
{
    begin_new_map();
    set_alloc_site(24, entry_record_bytes);
    map_buffer = map_storage(text.size() + 1);
    std::memcpy(map_buffer, text.data(), text.size());
    map_buffer[text.size()] = '\0';
    map_size = text.size();
    return {map_buffer, map_size};
}

void give_back_map_text(const char* from, const char* to)
{
    char* const begin = mapped_begin.load(std::memory_order_relaxed);
    if (begin == nullptr)
        return;
    pages_given_back.store(true, std::memory_order_relaxed);
    // Whole pages only, and never the last, which holds the text's end.
    const auto up = [](std::uintptr_t a) { return (a + page_size - 1) & ~(std::uintptr_t(page_size) - 1); };
    const auto down = [](std::uintptr_t a) { return a & ~(std::uintptr_t(page_size) - 1); };
    const std::uintptr_t first = up(reinterpret_cast<std::uintptr_t>(std::max<const char*>(from, begin)));
    const std::uintptr_t last =
        down(reinterpret_cast<std::uintptr_t>(std::min<const char*>(to, map_buffer + map_size)));
    if (first < last && last <= down(reinterpret_cast<std::uintptr_t>(map_buffer + map_size)))
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

bool map_input_changed()
{
    if (mapped_begin.load(std::memory_order_relaxed) == nullptr)
        return false;
    if (mapped_pages_lost.load(std::memory_order_relaxed))
        return true;
    struct stat st;
    return ::fstat(input_fd, &st) != 0 || !same_state(st, input_state);
}

void orv_check_map_unchanged()
{
    if (map_input_changed())
        changed_while_read("mmap()");
}

namespace {

// Reads `size` bytes at `offset`; false where the file no longer holds them.
bool read_at(int fd, char* into, std::size_t size, std::size_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        into += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void keep_map_sums(std::vector<map_piece_sum> sums)
{
    kept_sums = std::move(sums);
    sums_checked = false;
}

void orv_check_map_text_unchanged()
{
    orv_check_map_unchanged();
    sums_checked = true;
    // A map read into storage is the run's own copy.
    if (mapped_begin.load(std::memory_order_relaxed) == nullptr)
        return;
    // Summed from the mapping, which shows the file's pages as they are now;
    // a page lost meanwhile reads as zero bytes. Where a change gave pages
    // back, the text is read from the file instead, so that the map does
    // not take its room once more.
    const bool read = pages_given_back.load(std::memory_order_relaxed);
    const std::size_t stretch = std::size_t(64) << 10;
    std::vector<char> buffers(read ? kept_sums.size() * stretch : 0);
    std::vector<char> unchanged(kept_sums.size());
    run_pieces(kept_sums.size(), [&](std::size_t k) {
        const map_piece_sum& piece = kept_sums[k];
        const char* p = piece.from;
        const auto size = static_cast<std::size_t>(piece.to - piece.from);
        const char* const blocks_end = p + text_sum::whole_blocks(size) * text_sum::block;
        char* const buffer = read ? buffers.data() + k * stretch : nullptr;
        text_sum sum;
        bool whole = true;
        while (p < blocks_end && whole) {
            const auto n = std::min<std::size_t>(stretch, static_cast<std::size_t>(blocks_end - p));
            const char* text = p;
            if (read) {
                whole = read_at(input_fd, buffer, n, static_cast<std::size_t>(p - map_buffer));
                text = buffer;
            }
            for (std::size_t i = 0; i < n; i += text_sum::block)
                sum.add_block(text + i);
            p += n;
        }
        if (size > 0)
            sum.add_end(p, static_cast<std::size_t>(piece.to - p));
        unchanged[k] = whole && sum.value() == piece.sum;
    });
    for (const char same : unchanged)
        if (!same)
            changed_while_read("mmap()");
}

bool map_text_checked()
{
    return sums_checked;
}
