#include "console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "zucat.h"

namespace {

const message_def message_table[] = {
#include "messages.inc"
};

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
    static const std::vector<const message_def*> by_number = [] {
        std::vector<const message_def*> v;
        for (const auto& m : message_table) {
            if (m.number >= static_cast<int>(v.size()))
                v.resize(m.number + 1, nullptr);
            v[m.number] = &m;
        }
        return v;
    }();
    if (number < 0 || number >= static_cast<int>(by_number.size()) || by_number[number] == nullptr) {
        // A message number missing from the table is a programming error.
        std::fprintf(stderr, "trel: internal error: no message %d\n", number);
        std::abort();
    }
    return *by_number[number];
}

namespace {

// The conversions of a printf format, in order, "%%" left out: a catalog text
// is used only if it asks for exactly the arguments its default asks for, so
// a foreign or damaged catalog cannot make the formatter read what was never
// passed.
std::string conversions(const char* format)
{
    std::string out;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr)
            ++p;
        for (; *p != '\0' && std::strchr("0123456789.*", *p) != nullptr; ++p) {
            if (*p == '*')
                out += '*';
        }
        while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr)
            out += *p++;
        if (*p == '\0')
            return out + "?";
        out += *p;
        out += ' ';
    }
    return out;
}

std::string checked_text(int number)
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

}  // namespace

std::string numbered_text(int number)
{
    return checked_text(number);
}

std::string nonum_text(int number)
{
    std::string text = checked_text(number);
    auto paren = text.find(')');
    if (paren == std::string::npos)
        return text;
    return text.substr(paren + 1);
}

// The format is a plain pointer: va_start on a reference is undefined.
std::string format_c_text(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    char small[1024];
    int n = std::vsnprintf(small, sizeof small, format, args);
    std::string out;
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, n);
    } else if (n >= 0) {
        out.resize(n);
        std::vsnprintf(out.data(), n + 1, format, again);
    }
#pragma GCC diagnostic pop
    va_end(again);
    va_end(args);
    return out;
}

// Standard output.

namespace {

std::vector<char> out_buffer;
bool out_unbuffered = false;
const std::size_t out_capacity = 1 << 20;

void write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;  // a failed report write is not noticed
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

void out_flush()
{
    if (!out_buffer.empty()) {
        write_all(1, out_buffer.data(), out_buffer.size());
        out_buffer.clear();
    }
}

void out_set_unbuffered()
{
    out_flush();
    out_unbuffered = true;
}

void out_write(std::string_view text)
{
    if (out_buffer.capacity() < out_capacity)
        out_buffer.reserve(out_capacity);
    if (out_buffer.size() + text.size() > out_capacity)
        out_flush();
    if (text.size() >= out_capacity) {
        write_all(1, text.data(), text.size());
        return;
    }
    out_buffer.insert(out_buffer.end(), text.begin(), text.end());
    if (out_unbuffered)
        out_flush();
}

void out_char(char c)
{
    out_write(std::string_view(&c, 1));
}

void out_pad(std::string_view text, std::size_t width)
{
    static const char blanks[] = "                                                                ";
    out_write(text);
    for (std::size_t n = text.size(); n < width;) {
        std::size_t chunk = std::min(width - n, sizeof blanks - 1);
        out_write(std::string_view(blanks, chunk));
        n += chunk;
    }
}

void trace_line(int line, const char* format, ...)
{
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "trel:(%d) ", line);
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    std::string text(n > 0 ? n : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), n + 1, format, again);
    va_end(again);
    va_end(args);
    out_write(prefix);
    out_write(text);
    out_char('\n');
}

// Banners and usage.

void print_sys_error(const char* label, int err)
{
    out_flush();
    std::string line = std::string(label) + ": " + std::strerror(err) + "\n";
    write_all(2, line.data(), line.size());
}

void print_err_msg(int errnum, char severity, const char* text)
{
    ORV_TRACE("print_err_msg begin errnum=%d severity=%c", errnum, severity);
    out_flush();
    std::string blanks(86, ' ');
    std::string banner = blanks + "\n  ** " + text + " **  \n" + blanks + "\n";
    write_all(2, banner.data(), banner.size());
    ORV_TRACE("print_err_msg return OK");
}

extern int hprint_help;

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

}  // namespace

void set_alloc_site(int number, long bytes)
{
    alloc_site_number = number;
    alloc_site_bytes = bytes;
}

void report_alloc_failure()
{
    print_sys_error("malloc()", ENOMEM);
    const message_def& m = message_of(alloc_site_number);
    // Only the "%d bytes" form is certain to take one number; the forms that
    // also quote a field fall back to the plain allocation text of message 24.
    const message_def& shown = std::strstr(m.text, "%s") ? message_of(24) : m;
    errstr = format_text(numbered_text(shown.number), static_cast<int>(alloc_site_bytes));
    print_err_msg(4, 'S', errstr.c_str());
    end_run(2);
}

void step_not_built(const char* step)
{
    out_flush();
    std::fprintf(stderr, "trel: %s is not available in this build. Command aborted.\n", step);
    end_run(2);
}

namespace {

void* emergency_block = nullptr;

}  // namespace

void reserve_emergency_memory()
{
    if (emergency_block == nullptr)
        emergency_block = std::malloc(1 << 18);
}

void release_emergency_memory()
{
    std::free(emergency_block);
    emergency_block = nullptr;
}
