// The message table: every message's number, error number, severity and
// built-in text, the numbered texts as the catalog gives them, their
// printf-style formatting, and the flag that a warning was reported.
#pragma once

#include <cstdarg>
#include <string>
#include <type_traits>

// One message of set 14: number, error number (0 for none), severity letter
// and built-in default text.
struct message_def {
    int number;
    int errnum;
    char severity;
    const char* text;
};
const message_def& message_of(int number);

// The catalog set of the messages.
inline constexpr int trel_set = 14;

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
// printf-style formatting of a format of the program's own; `args` is used
// up.
std::string format_args(const char* format, va_list args);

// A message's text as the banner on standard error shows it.
std::string banner_text(const char* text);

// Set by the warnings of the map's reading; makes the final status 1.
extern int err_WARNING_flag;
