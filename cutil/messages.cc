// The message table and its texts: the numbered texts from the catalog,
// checked against the built-in ones, and their formatting.
#include "messages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zucat.h"

namespace {

constexpr message_def message_table[] = {
#include "messages.inc"
};

constexpr int highest_message()
{
    int highest = 0;
    for (const auto& m : message_table)
        highest = m.number > highest ? m.number : highest;
    return highest;
}

}  // namespace

int err_WARNING_flag = 0;

const message_def& message_of(int number)
{
    // A fixed index: an exhausted allocation must still find its message.
    static const message_def* by_number[highest_message() + 1];
    static bool indexed = false;
    if (!indexed) {
        for (const auto& m : message_table)
            by_number[m.number] = &m;
        indexed = true;
    }
    if (number < 0 || number > highest_message() || by_number[number] == nullptr) {
        // A message number missing from the table is a programming error.
        std::fprintf(stderr, "trel: internal error: no message %d\n", number);
        std::abort();
    }
    return *by_number[number];
}

namespace {

// Past the flags, width, precision and length of the conversion that begins
// at p (behind its "%"): at its conversion letter, or at the end.
const char* past_conversion_options(const char* p)
{
    while (*p != '\0' && std::strchr("-+ #0'", *p) != nullptr)
        ++p;
    while (*p != '\0' && std::strchr("0123456789.*", *p) != nullptr)
        ++p;
    while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr)
        ++p;
    return p;
}

// The conversions of a printf format, in order, "%%" left out, each with its
// flags, width and precision: a catalog text is used only if it asks for
// exactly the arguments its default asks for, and shows them as the default
// does, so that a foreign or damaged catalog can neither make the formatter
// read what was never passed nor pad a message to any size.
std::string conversions(const char* format)
{
    std::string out;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        const char* start = p;
        p = past_conversion_options(p);
        if (*p == '\0')
            return out.append(start, p) + "?";
        out.append(start, p + 1);
        out += ' ';
    }
    return out;
}

}  // namespace

std::string numbered_text(int number)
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

std::string set_text(int set, int number, const char* default_text)
{
    std::string text = zucatgets(set, number, default_text);
    const char* body = text.c_str() + std::strlen(zucat_prefix(set));
    if (std::strcmp(body, default_text) != 0 && conversions(body) != conversions(default_text))
        return default_text;
    return body;
}

std::string nonum_text(int number)
{
    std::string text = numbered_text(number);
    auto paren = text.find(')');
    if (paren == std::string::npos)
        return text;
    return text.substr(paren + 1);
}

namespace {

// The format with every "%" that opens no conversion (such as the "%{" of
// messages 99 to 102) doubled, so that it is shown as it stands instead of
// being handed to the formatter, which leaves such a directive undefined.
std::string plain_unknown_directives(const char* format)
{
    std::string out;
    for (const char* p = format; *p != '\0'; ++p) {
        out += *p;
        if (*p != '%')
            continue;
        const char* q = p + 1;
        if (*q == '%') {
            out += *q;
            p = q;
            continue;
        }
        q = past_conversion_options(q);
        if (*q == '\0' || std::strchr("diouxXeEfFgGaAcsp", *q) == nullptr)
            out += '%';
    }
    return out;
}

}  // namespace

std::string format_args(const char* format, va_list args)
{
    va_list again;
    va_copy(again, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    char small[1024];
    int n = std::vsnprintf(small, sizeof small, format, args);
    std::string out;
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        out.resize(static_cast<std::size_t>(n));
        std::vsnprintf(out.data(), static_cast<std::size_t>(n) + 1, format, again);
    }
#pragma GCC diagnostic pop
    va_end(again);
    return out;
}

// The format is a plain pointer: va_start on a reference is undefined.
std::string format_c_text(const char* given, ...)
{
    const std::string checked = plain_unknown_directives(given);
    va_list args;
    va_start(args, given);
    std::string out = format_args(checked.c_str(), args);
    va_end(args);
    return out;
}

std::string banner_text(const char* text)
{
    const std::string blanks(86, ' ');
    return blanks + "\n  ** " + text + " **  \n" + blanks + "\n";
}
