// The readers' diagnostics, reported in the order the lines raised them.
#include "diagnostics.h"

#include <cstdarg>

#include "console.h"

void diagnostics::trace(int source_line, int line, const char* format, ...)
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
