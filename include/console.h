// The console: the numbered messages' banners on standard error, the line
// of a failed system call before them, the usage text, and the ways a
// message ends the run. The units it stands on are included for the many
// callers that use them together.
#pragma once

#include <string>

#include "diagnostics.h"
#include "exhausted_storage.h"
#include "messages.h"
#include "standard_output.h"
#include "trace.h"

extern std::string errstr;

void print_err_msg(int errnum, char severity, const char* text);
// The usage after `message`: in full, or the line that points to -h.
void print_Usage(int line, const char* message, bool full);

// Formats message `number` with its arguments into errstr and prints the
// banner with the message's error number and severity.
template <class... Args>
void orv_report(int number, Args... args)
{
    static_assert(((std::is_arithmetic_v<Args> || std::is_pointer_v<Args>) && ...),
                  "message arguments are passed to a printf-style format");
    const message_def& m = message_of(number);
    errstr = format_text(numbered_text(number), args...);
    print_err_msg(m.errnum, m.severity, errstr.c_str());
}

// Banner, then the end of the run with status 2.
template <class... Args>
[[noreturn]] void orv_abort(int number, Args... args)
{
    orv_report(number, args...);
    end_run(2);
}

// A failed system call: its label and description, the banner, status 2.
template <class... Args>
[[noreturn]] void orv_abort_sys(const char* label, int err, int number, Args... args)
{
    print_sys_error(label, err);
    orv_abort(number, args...);
}

// Warning banner, then the end of the run with status 1.
template <class... Args>
[[noreturn]] void orv_stop(int number, Args... args)
{
    orv_report(number, args...);
    end_run(1);
}
