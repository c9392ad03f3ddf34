// The console: the message table's texts, standard output's buffer, the
// banners, the usage text, the trace and the report of exhausted storage.
#include "console.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "options.h"
#include "write_all.h"
#include "zucat.h"

namespace {

constexpr message_def message_table[] = {
#include "messages.inc"
};

constexpr int highest_message()
{
    int highest = 0;
    for (const auto& m : message_table)
        highest = m.number > highest ? m.number : highest;
    return highest;
}

const int trel_set = 14;

}  // namespace

std::string errstr;
FILE* orv_debugfd = nullptr;

void end_run(int status)
{
    throw run_end{status};
}

const message_def& message_of(int number)
{
    // A fixed index: an exhausted allocation must still find its message.
    static const message_def* by_number[highest_message() + 1];
    static bool indexed = false;
    if (!indexed) {
        for (const auto& m : message_table)
            by_number[m.number] = &m;
        indexed = true;
    }
    if (number < 0 || number > highest_message() || by_number[number] == nullptr) {
        // A message number missing from the table is a programming error.
        std::fprintf(stderr, "trel: internal error: no message %d\n", number);
        std::abort();
    }
    return *by_number[number];
}

namespace {

// Past the flags, width, precision and length of the conversion that begins
// at p (behind its "%"): at its conversion letter, or at the end.
const char* past_conversion_options(const char* p)
{
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr)
        ++p;
    while (*p != '\0' && std::strchr("0123456789.*", *p) != nullptr)
        ++p;
    while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr)
        ++p;
    return p;
}

// The conversions of a printf format, in order, "%%" left out, each with its
// flags, width and precision: a catalog text is used only if it asks for
// exactly the arguments its default asks for, and shows them as the default
// does, so that a foreign or damaged catalog can neither make the formatter
// read what was never passed nor pad a message to any size.
std::string conversions(const char* format)
{
    std::string out;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        const char* start = p;
        p = past_conversion_options(p);
        if (*p == '\0')
            return out.append(start, p) + "?";
        out.append(start, p + 1);
        out += ' ';
    }
    return out;
}

}  // namespace

std::string numbered_text(int number)
{
    const message_def& m = message_of(number);
    std::string text = zucatgets(trel_set, number, m.text);
    std::string prefix = std::string(zucat_prefix(trel_set));
    char num[32];
    std::snprintf(num, sizeof num, "%04d", number);
    prefix += num;
    const char* body = text.c_str() + prefix.size();
    if (std::strcmp(body, m.text) != 0 && conversions(body) != conversions(m.text))
        return prefix + m.text;
    return text;
}

std::string set_text(int set, int number, const char* default_text)
{
    std::string text = zucatgets(set, number, default_text);
    const char* body = text.c_str() + std::strlen(zucat_prefix(set));
    if (std::strcmp(body, default_text) != 0 && conversions(body) != conversions(default_text))
        return default_text;
    return body;
}

std::string nonum_text(int number)
{
    std::string text = numbered_text(number);
    auto paren = text.find(')');
    if (paren == std::string::npos)
        return text;
    return text.substr(paren + 1);
}

namespace {

// The format with every "%" that opens no conversion (such as the "%{" of
// messages 99 to 102) doubled, so that it is shown as it stands instead of
// being handed to the formatter, which leaves such a directive undefined.
std::string plain_unknown_directives(const char* format)
{
    std::string out;
    for (const char* p = format; *p != '\0'; ++p) {
        out += *p;
        if (*p != '%')
            continue;
        const char* q = p + 1;
        if (*q == '%') {
            out += *q;
            p = q;
            continue;
        }
        q = past_conversion_options(q);
        if (*q == '\0' || std::strchr("diouxXeEfFgGaAcsp", *q) == nullptr)
            out += '%';
    }
    return out;
}

}  // namespace

namespace {

// printf-style formatting into a string of any length; `args` is used up.
std::string format_args(const char* format, va_list args)
{
    va_list again;
    va_copy(again, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    char small[1024];
    int n = std::vsnprintf(small, sizeof small, format, args);
    std::string out;
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        out.resize(static_cast<std::size_t>(n));
        std::vsnprintf(out.data(), static_cast<std::size_t>(n) + 1, format, again);
    }
#pragma GCC diagnostic pop
    va_end(again);
    return out;
}

}  // namespace

// The format is a plain pointer: va_start on a reference is undefined.
std::string format_c_text(const char* given, ...)
{
    const std::string checked = plain_unknown_directives(given);
    va_list args;
    va_start(args, given);
    std::string out = format_args(checked.c_str(), args);
    va_end(args);
    return out;
}

// Standard output.

namespace {

// Taken with malloc, so that a run short of storage writes its reports
// through instead of failing for the want of a buffer.
char* out_buffer = nullptr;
std::size_t out_used = 0;
bool out_unbuffered = false;
const std::size_t out_capacity = 1 << 20;

// A failed write to standard output fails the run: the reports are what a
// script reads. After the first failure nothing more is written there.
int out_error = 0;
bool out_error_reported = false;
// Inside a banner, a failure is only noted: the banner comes out whole first.
int out_quiet = 0;

struct quiet_output {
    quiet_output() { ++out_quiet; }
    ~quiet_output() { --out_quiet; }
};

void put_out(const char* data, std::size_t size)
{
    if (out_error == 0)
        out_error = write_all(1, data, size);
}

void check_out()
{
    if (out_error == 0 || out_error_reported || out_quiet > 0)
        return;
    out_error_reported = true;
    print_sys_error("write()", out_error);
    orv_abort(153, "standard output", out_error);
}

void flush_buffer()
{
    if (out_used > 0) {
        put_out(out_buffer, out_used);
        out_used = 0;
    }
}

}  // namespace

void out_flush()
{
    flush_buffer();
    check_out();
}

int out_finish(int status)
{
    try {
        out_flush();
    } catch (const run_end& end) {
        return end.status;
    }
    return status;
}

void out_set_unbuffered()
{
    out_flush();
    out_unbuffered = true;
}

void out_write(std::string_view text)
{
    if (out_unbuffered) {
        put_out(text.data(), text.size());
        check_out();
        return;
    }
    if (out_buffer == nullptr) {
        out_buffer = static_cast<char*>(std::malloc(out_capacity));
        if (out_buffer == nullptr) {
            out_unbuffered = true;
            put_out(text.data(), text.size());
            check_out();
            return;
        }
    }
    if (out_used + text.size() > out_capacity)
        out_flush();
    if (text.size() >= out_capacity) {
        put_out(text.data(), text.size());
        check_out();
        return;
    }
    std::memcpy(out_buffer + out_used, text.data(), text.size());
    out_used += text.size();
}

void out_char(char c)
{
    out_write(std::string_view(&c, 1));
}

void trace_into(std::string& out, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    out += "trel:(" + std::to_string(line) + ") " + format_args(format, args) + '\n';
    va_end(args);
}

void trace_line(int line, const char* format, ...)
{
    // A trace line is formatted on the stack, so that tracing still works
    // when storage has run out.
    char small[2048];
    int prefix = std::snprintf(small, sizeof small, "trel:(%d) ", line);
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const std::size_t room = sizeof small - static_cast<std::size_t>(prefix) - 1;
    int n = std::vsnprintf(small + prefix, room, format, args);
    if (n < 0)
        n = 0;
    if (static_cast<std::size_t>(n) < room) {
        small[prefix + n] = '\n';
        out_write(std::string_view(small, static_cast<std::size_t>(prefix + n + 1)));
    } else {
        try {
            std::string text(small, static_cast<std::size_t>(prefix));
            text.resize(static_cast<std::size_t>(prefix + n));
            std::vsnprintf(text.data() + prefix, static_cast<std::size_t>(n) + 1, format, again);
            text += '\n';
            out_write(text);
        } catch (const std::bad_alloc&) {
            out_write(std::string_view(small, static_cast<std::size_t>(prefix) + room - 1));
            out_char('\n');
        }
    }
    va_end(again);
    va_end(args);
}

// Banners and usage.

// A banner that cannot be written to standard error changes nothing else.
void print_sys_error(const char* label, int err)
{
    print_sys_label(label, std::strerror(err));
}

void print_sys_label(const char* label, const char* description)
{
    quiet_output quiet;
    flush_buffer();
    std::string line = std::string(label) + ": " + description + "\n";
    (void)write_all(2, line.data(), line.size());
}

void print_err_msg(int errnum, char severity, const char* text)
{
    {
        quiet_output quiet;
        ORV_TRACE("print_err_msg begin errnum=%d severity=%c", errnum, severity);
        flush_buffer();
        std::string blanks(86, ' ');
        std::string banner = blanks + "\n  ** " + text + " **  \n" + blanks + "\n";
        (void)write_all(2, banner.data(), banner.size());
        ORV_TRACE("print_err_msg return OK");
    }
    check_out();
}

void print_Usage(int line, const char* message)
{
    ORV_TRACE("print_Usage begin, line %d", line);
    if (message != nullptr)
        out_write(format_text(message));
    out_char('\n');
    if (hprint_help) {
        out_write(format_text(numbered_text(9)));
        for (int number = 10; number <= 21; ++number) {
            out_write(format_text(nonum_text(number)));
            if (number % 2 == 1)
                out_char('\n');
        }
    } else {
        out_write(format_text(numbered_text(22)));
        out_char('\n');
    }
    ORV_TRACE("print_Usage return OK");
}

// Storage exhaustion.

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

void report_storage_site(const storage_site& site)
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
    flush_buffer();
    static const char sys[] = "malloc(): Cannot allocate memory\n";
    (void)write_all(2, sys, sizeof sys - 1);
    const message_def& shown = alloc_site_message();
    int bytes = alloc_site_bytes > INT_MAX ? INT_MAX : static_cast<int>(alloc_site_bytes);
    char text[256];
    int n = std::snprintf(text, sizeof text, "%s%04d", zucat_prefix(trel_set), shown.number);
    std::snprintf(text + n, sizeof text - n, shown.text, bytes);
    char banner[512];
    n = std::snprintf(banner, sizeof banner, "%c%85c\n  ** %s **  \n%c%85c\n", ' ', ' ', text, ' ', ' ');
    (void)write_all(2, banner, static_cast<std::size_t>(n));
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

void reader_log::trace(int source_line, int line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = format_args(format, args);
    va_end(args);
    list_.push_back({diagnostic::trace, diagnostic::text_only, source_line, line, 0, std::move(text)});
}

void report_diagnostics(const std::vector<diagnostic>& found, bool flag_warnings)
{
    for (const diagnostic& d : found) {
        if (d.kind == diagnostic::trace) {
            if (orv_debugfd != nullptr)
                trace_line(d.number, "%s", d.text.c_str());
            continue;
        }
        const int value = static_cast<int>(d.value);
        switch (d.args) {
        case diagnostic::value_only:
            orv_report(d.number, value);
            break;
        case diagnostic::text_only:
            orv_report(d.number, d.text.c_str());
            break;
        case diagnostic::text_value:
            orv_report(d.number, d.text.c_str(), value);
            break;
        case diagnostic::value_text:
            orv_report(d.number, value, d.text.c_str());
            break;
        }
        if (d.kind == diagnostic::fatal)
            end_run(2);
        if (flag_warnings)
            err_WARNING_flag = 1;
    }
}
