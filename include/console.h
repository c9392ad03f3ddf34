// Console conventions: the numbered messages, the error banner, the usage
// text, standard output and the debug trace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Every end of a run throws this to main, which flushes output and exits.
struct run_end {
    int status;
};
[[noreturn]] void end_run(int status);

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
// The text of another set from the catalog, without prefix or number, or the
// default when the catalog text does not take the same arguments.
std::string set_text(int set, int number, const char* default_text);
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
void print_sys_label(const char* label, const char* description);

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

// Storage ran out in a reader, which reports nothing itself: the site's
// message and size, for the run to report.
struct storage_site {
    int number;
    long bytes;
};

// Where the run is asking for storage, so that an exhausted allocation can be
// reported with that site's message and size.
void set_alloc_site(int number, long bytes);
[[noreturn]] void report_alloc_failure();
[[noreturn]] void report_storage_site(const storage_site& site);

// What a reader found, in the order it found it, for the run to report: a
// numbered message with its arguments, or under -a a trace line.
struct diagnostic {
    enum kind_t : std::uint8_t { trace, warning, fatal };
    // The arguments of the message's format, in order.
    enum args_t : std::uint8_t { value_only, text_only, text_value, value_text };
    kind_t kind;
    args_t args;
    int number;  // the message; for a trace, the source line of its trace point
    int line;    // the line of the input it concerns
    long value;
    std::string text;  // the text argument, or the trace line
};

// The diagnostics of one reading, and whether one of them ends it.
class reader_log {
public:
    reader_log() = default;
    explicit reader_log(bool tracing) : tracing_(tracing) {}
    bool tracing() const { return tracing_; }
    bool stopped() const { return stopped_; }
    const std::vector<diagnostic>& list() const { return list_; }
    std::vector<diagnostic>& list() { return list_; }

    void warning(int number, int line, diagnostic::args_t args, long value, std::string text = {})
    {
        list_.push_back({diagnostic::warning, args, number, line, value, std::move(text)});
    }
    // Nothing is read after a fatal one, as a reader that ends the run there.
    void fatal(int number, int line, diagnostic::args_t args, long value, std::string text = {})
    {
        list_.push_back({diagnostic::fatal, args, number, line, value, std::move(text)});
        stopped_ = true;
    }
    void trace(int source_line, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
    // Takes on the diagnostics of a reading of the lines that follow, and
    // its stop.
    void append(reader_log&& next)
    {
        list_.insert(list_.end(), std::make_move_iterator(next.list_.begin()),
                     std::make_move_iterator(next.list_.end()));
        stopped_ = stopped_ || next.stopped_;
    }

private:
    bool tracing_ = false;
    bool stopped_ = false;
    std::vector<diagnostic> list_;
};
#define READER_TRACE(log, line, ...)                      \
    do {                                                  \
        if ((log).tracing())                              \
            (log).trace(__LINE__, line, __VA_ARGS__);     \
    } while (0)

// Reports the diagnostics in order; a warning sets err_WARNING_flag when
// `flag_warnings`, and the first fatal one ends the run with status 2.
void report_diagnostics(const std::vector<diagnostic>& found, bool flag_warnings);

// Standard output: one large buffer, written through at once under -a.
void out_write(std::string_view text);
void out_char(char c);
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
// A trace line appended to `out`, for work that makes its output before the
// run prints it.
void trace_into(std::string& out, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
#define ORV_TRACE_INTO(out, ...)                    \
    do {                                            \
        if (orv_debugfd != nullptr)                 \
            trace_into(out, __LINE__, __VA_ARGS__); \
    } while (0)

// Storage kept back so that an exhausted allocation can still be reported.
void reserve_emergency_memory();
void release_emergency_memory();
