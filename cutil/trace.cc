// The trace's lines, formatted as the steps make them.
#include "trace.h"

#include <cstdarg>
#include <new>
#include <string_view>

#include "messages.h"
#include "standard_output.h"

FILE* orv_debugfd = nullptr;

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
