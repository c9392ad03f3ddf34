// The diagnostics of the readers: what each found, in the order of the
// lines, for the run to report on its own thread.
#pragma once

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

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
class diagnostics {
public:
    diagnostics() = default;
    explicit diagnostics(bool tracing) : tracing_(tracing) {}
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
    void append(diagnostics&& next)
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
