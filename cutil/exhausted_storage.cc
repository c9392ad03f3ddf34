// Exhausted storage: where the run is asking for storage, the block kept
// back for the report, and the report itself, which ends the run.
#include "exhausted_storage.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "console.h"
#include "zucat.h"

[[noreturn]] void storage_exhausted()
{
    // As operator new does: the handler reports and ends the run, which a
    // thrown bad_alloc could not do without storage of its own.
    if (std::new_handler handler = std::get_new_handler())
        handler();
    throw std::bad_alloc();
}

namespace {

int alloc_site_number = 24;
long alloc_site_bytes = 0;

// Only the "%d bytes" form is certain to take one number; the forms that
// also quote a field fall back to the plain allocation text of message 24.
const message_def& alloc_site_message()
{
    const message_def& m = message_of(alloc_site_number);
    return std::strstr(m.text, "%s") ? message_of(24) : m;
}

}  // namespace

void set_alloc_site(int number, long bytes)
{
    alloc_site_number = number;
    alloc_site_bytes = bytes;
}

void report_alloc_failure()
{
    print_sys_error("malloc()", ENOMEM);
    const message_def& shown = alloc_site_message();
    int bytes = alloc_site_bytes > INT_MAX ? INT_MAX : static_cast<int>(alloc_site_bytes);
    errstr = format_text(numbered_text(shown.number), bytes);
    print_err_msg(4, 'S', errstr.c_str());
    end_run(2);
}

void report_alloc_site(const alloc_site& site)
{
    release_emergency_memory();
    set_alloc_site(site.number, site.bytes);
    report_alloc_failure();
}

namespace {

void* emergency_block = nullptr;

// Storage has run out: the kept-back block makes room for the report, and
// the run ends before a bad_alloc is thrown, since throwing itself needs
// storage that may not be there.
void out_of_storage()
{
    std::set_new_handler(nullptr);
    release_emergency_memory();
    if (void* probe = std::malloc(1 << 14)) {
        std::free(probe);
        report_alloc_failure();
    }
    // Not even the report's storage can be had (the heap could not be set up
    // at all): the report is made from the built-in text on the stack.
    static const char sys[] = "malloc(): Cannot allocate memory\n";
    err_write(std::string_view(sys, sizeof sys - 1));
    const message_def& shown = alloc_site_message();
    int bytes = alloc_site_bytes > INT_MAX ? INT_MAX : static_cast<int>(alloc_site_bytes);
    char text[256];
    int n = std::snprintf(text, sizeof text, "%s%04d", zucat_prefix(trel_set), shown.number);
    std::snprintf(text + n, sizeof text - n, shown.text, bytes);
    char banner[512];
    n = std::snprintf(banner, sizeof banner, "%c%85c\n  ** %s **  \n%c%85c\n", ' ', ' ', text, ' ', ' ');
    err_write(std::string_view(banner, static_cast<std::size_t>(n)));
    _exit(2);
}

}  // namespace

void reserve_emergency_memory()
{
    // Near the limit a smaller block still leaves room for the report.
    for (std::size_t size = 1 << 18; emergency_block == nullptr && size >= (1 << 12); size /= 4)
        emergency_block = std::malloc(size);
    std::set_new_handler(out_of_storage);
}

void release_emergency_memory()
{
    std::free(emergency_block);
    emergency_block = nullptr;
}
