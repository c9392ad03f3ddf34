// Console conventions: the numbered messages, the error banner, the usage
// text, standard output and the debug trace.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

// Every end of a run throws this to main, which flushes output and exits.
struct run_end {
    int status;
};
[[noreturn]] void end_run(int status);

// Thrown in work done on a second thread (see start_background) where it
// would report, print or end the run: such work shows nothing, and the run
// does that part itself.
struct background_stop {};
void stop_if_background();

// One message of set 14: number, error number (0 for none), severity letter
// and built-in default text.
struct message_def {
    int number;
    int errnum;
    char severity;
    const char* text;
};
const message_def& message_of(int number);

// The numbered text (prefix FM, four-digit number, text) from the catalog, or
// the default when the catalog text does not take the same arguments.
std::string numbered_text(int number);
// The same text behind its first ")": report headers, usage lines, notes.
std::string nonum_text(int number);

// printf-style formatting of a catalog text into a string of any length.
std::string format_c_text(const char* format, ...);
template <class... Args>
std::string format_text(const std::string& format, Args... args)
{
    static_assert(((std::is_arithmetic_v<Args> || std::is_pointer_v<Args>) && ...),
                  "message arguments are passed to a printf-style format");
    return format_c_text(format.c_str(), args...);
}

extern std::string errstr;

void print_err_msg(int errnum, char severity, const char* text);
void print_Usage(int line, const char* message);

// The standard error-print call's form: "label: description".
void print_sys_error(const char* label, int err);

// Formats message `number` with its arguments into errstr and prints the
// banner with the message's error number and severity.
template <class... Args>
void orv_report(int number, Args... args)
{
    static_assert(((std::is_arithmetic_v<Args> || std::is_pointer_v<Args>) && ...),
                  "message arguments are passed to a printf-style format");
    stop_if_background();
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

// Where the run is asking for storage, so that an exhausted allocation can be
// reported with that site's message and size.
void set_alloc_site(int number, long bytes);
[[noreturn]] void report_alloc_failure();

// Work done on a second thread while the run goes on. Such work shows
// nothing: it stops where it would have to report or print, and where its
// storage runs out (a bad_alloc there, not a report), and the run itself
// takes over from that point. Its storage sites are not recorded.
// False when no thread can be had.
bool start_background(void (*work)());
// Waits for the background work, if any, to end.
void join_background();
// Asks the background work to stop early and waits for it: the run is ending.
void stop_background();
bool background_stop_requested();
bool in_background();

// Standard output: one large buffer, written through at once under -a.
void out_write(std::string_view text);
// A directory, "/", a name and a line end.
void out_write_path_line(std::string_view dir, std::string_view name, std::string_view end);
void out_char(char c);
void out_pad(std::string_view text, std::size_t width);
// Writes what is buffered; a failed write (now or before) is reported with
// message 153 and ends the run with status 2.
void out_flush();
// The last flush of a run that ends with `status`: the status it ends with.
int out_finish(int status);
void out_set_unbuffered();

extern FILE* orv_debugfd;
void trace_line(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
#define ORV_TRACE(...)                           \
    do {                                         \
        if (orv_debugfd != nullptr)              \
            trace_line(__LINE__, __VA_ARGS__);   \
    } while (0)

// Storage kept back so that an exhausted allocation can still be reported.
void reserve_emergency_memory();
void release_emergency_memory();
