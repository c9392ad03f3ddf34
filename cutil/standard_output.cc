// Standard output's buffer and its failure, the writes to standard error
// behind it, and the end of a run.
#include "standard_output.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "messages.h"
#include "write_all.h"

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

void put_out(const char* data, std::size_t size)
{
    if (out_error == 0)
        out_error = write_all(1, data, size);
}

void flush_buffer()
{
    if (out_used > 0) {
        put_out(out_buffer, out_used);
        out_used = 0;
    }
}

}  // namespace

quiet_output::quiet_output()
{
    ++out_quiet;
}

quiet_output::~quiet_output()
{
    --out_quiet;
}

void end_run(int status)
{
    throw run_end{status};
}

// Nothing more reaches standard output after its failure, the trace of
// this banner neither, so the banner is written here.
void out_check()
{
    if (out_error == 0 || out_error_reported || out_quiet > 0)
        return;
    out_error_reported = true;
    print_sys_error("write()", out_error);
    err_write(banner_text(format_text(numbered_text(153), "standard output", out_error).c_str()));
    end_run(2);
}

void err_write(std::string_view text)
{
    flush_buffer();
    (void)write_all(2, text.data(), text.size());
}

// A banner that cannot be written to standard error changes nothing else.
void print_sys_error(const char* label, int err)
{
    print_sys_label(label, std::strerror(err));
}

void print_sys_label(const char* label, const char* description)
{
    err_write(std::string(label) + ": " + description + "\n");
}

void out_flush()
{
    flush_buffer();
    out_check();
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
        out_check();
        return;
    }
    if (out_buffer == nullptr) {
        out_buffer = static_cast<char*>(std::malloc(out_capacity));
        if (out_buffer == nullptr) {
            out_unbuffered = true;
            put_out(text.data(), text.size());
            out_check();
            return;
        }
    }
    if (out_used + text.size() > out_capacity)
        out_flush();
    if (text.size() >= out_capacity) {
        put_out(text.data(), text.size());
        out_check();
        return;
    }
    std::memcpy(out_buffer + out_used, text.data(), text.size());
    out_used += text.size();
}

void out_char(char c)
{
    out_write(std::string_view(&c, 1));
}
