// trel-import's messages: its own set of the message table, looked up in
// trel's catalog, and the lines it puts on standard error.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "console.h"
#include "import.h"
#include "messages.h"

namespace {

constexpr message_def import_table[] = {
#include "import_messages.inc"
};

const int import_set = 9;
long left_out = 0;

}  // namespace

const char* import_text(int number)
{
    for (const auto& m : import_table) {
        if (m.number == number) {
            // The texts live until the run ends; each is looked up once.
            static std::string texts[std::size(import_table)];
            std::string& t = texts[&m - import_table];
            if (t.empty())
                t = set_text(import_set, number, m.text);
            return t.c_str();
        }
    }
    std::fprintf(stderr, "trel-import: internal error: no message %d\n", number);
    std::abort();
}

std::string import_format(int number, ...)
{
    va_list args;
    va_start(args, number);
    std::string out = format_args(import_text(number), args);
    va_end(args);
    return out;
}

void import_warn(const std::string& text)
{
    std::string line = "trel-import: " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void import_left(const std::string& text)
{
    ++left_out;
    import_warn(text);
}

long import_left_out()
{
    return left_out;
}

void import_fail(const std::string& text)
{
    import_warn(text);
    throw run_end{2};
}
