// Symbolic variables and case conversion of the names the templates read,
// by the locale's single-byte case mappings.
#include "template_case.h"

#include <cctype>
#include <cstring>
#include <string>

#include "console.h"

namespace {

// The single-byte case mappings of the locale in effect, as a table: a
// lookup per character instead of a library call. The locale changes only
// when the catalog is opened, which no step does while it converts names,
// so the change step takes the table afresh when it starts.
struct case_mappings {
    unsigned char upper[256];
    unsigned char lower[256];
    // The same after ".", "(" and ")" became "/", for joining the parts of a
    // dataset name into a path.
    unsigned char joined_upper[256];
    unsigned char joined_lower[256];
};

void join_case_mappings(case_mappings& m)
{
    for (int c = 0; c < 256; ++c) {
        const int joined = c == '.' || c == '(' || c == ')' ? '/' : c;
        m.joined_upper[c] = m.upper[joined];
        m.joined_lower[c] = m.lower[joined];
    }
}

void fill_case_mappings(case_mappings& m)
{
    for (int c = 0; c < 256; ++c) {
        m.upper[c] = static_cast<unsigned char>(std::toupper(c));
        m.lower[c] = static_cast<unsigned char>(std::tolower(c));
    }
    join_case_mappings(m);
}

case_mappings& case_table()
{
    static case_mappings map = [] {
        case_mappings m;
        fill_case_mappings(m);
        return m;
    }();
    return map;
}

const case_mappings& case_map()
{
    return case_table();
}

int text_length(const char* p, const char* end)
{
    return static_cast<int>(end - p);
}

// The conversions of change_case_upper and change_case_lower, on a whole text
// or on a part of a longer one.
void upper_range(char* p, char* end)
{
    ORV_TRACE("change_case_upper begin, text %.*s", text_length(p, end), p);
    const unsigned char* upper = case_map().upper;
    for (char* c = p; c != end; ++c)
        *c = static_cast<char>(upper[static_cast<unsigned char>(*c)]);
    ORV_TRACE("change_case_upper return OK, text %.*s", text_length(p, end), p);
}

void lower_range(char* const from, char* end)
{
    ORV_TRACE("change_case_lower begin, text %.*s", text_length(from, end), from);
    char* p = from;
    const unsigned char* lower = case_map().lower;
    while (p != end) {
        char* dollar = static_cast<char*>(std::memchr(p, '$', static_cast<std::size_t>(end - p)));
        char* stop = dollar != nullptr ? dollar : end;
        for (; p != stop; ++p)
            *p = static_cast<char>(lower[static_cast<unsigned char>(*p)]);
        if (p == end)
            break;
        // A $-variable keeps its case up to and including the "}", "." or
        // "/" that ends it.
        for (++p; p != end;) {
            char c = *p++;
            if (c == '}' || c == '.' || c == '/')
                break;
        }
    }
    ORV_TRACE("change_case_lower return OK, text %.*s", text_length(from, end), from);
}

// The name with "/" for every ".", "(" and ")", converted in one pass as
// lower_range or upper_range would convert the joined text.
void join_parts(std::string_view name, char* out, bool lower)
{
    const case_mappings& m = case_map();
    // Without a $-run every byte is converted alike.
    if (!lower || name.find('$') == std::string_view::npos) {
        const unsigned char* table = lower ? m.joined_lower : m.joined_upper;
        for (unsigned char c : name)
            *out++ = static_cast<char>(table[c]);
        return;
    }
    auto joined = [](unsigned char c) -> unsigned char { return c == '.' || c == '(' || c == ')' ? '/' : c; };
    bool in_variable = false;
    for (unsigned char c : name) {
        const unsigned char d = joined(c);
        if (in_variable) {
            *out++ = static_cast<char>(d);
            in_variable = d != '}' && d != '/';
        } else if (d == '$') {
            *out++ = '$';
            in_variable = true;
        } else {
            *out++ = static_cast<char>(m.lower[d]);
        }
    }
}

char lowered(const unsigned char* lower, char c)
{
    return static_cast<char>(lower[static_cast<unsigned char>(c)]);
}

}  // namespace

bool join_plain_parts(std::string_view name, std::string& out, bool lower)
{
    const case_mappings& m = case_map();
    const unsigned char* table = lower ? m.joined_lower : m.joined_upper;
    out.resize(name.size());
    char* to = out.data();
    bool special = false;
    for (unsigned char c : name) {
        special |= c == '&' || c == '$';
        *to++ = static_cast<char>(table[c]);
    }
    if (!special)
        return true;
    // A $-run keeps its case to its end; a variable is written as ${NAME}.
    if (name.find('&') != std::string_view::npos) {
        out.clear();
        return false;
    }
    join_parts(name, out.data(), lower);
    return true;
}

void append_variable_form(std::string& out, std::string_view q, bool lower)
{
    const char* const name = lower ? "cnv_variable_in_dataset_for_lowercase_field" : "cnv_variable_in_dataset";
    ORV_TRACE("%s begin, qualifier %.*s", name, static_cast<int>(q.size()), q.data());
    const std::size_t at = out.size();
    const unsigned char* table = case_map().lower;
    std::size_t i = 0;
    const std::size_t n = q.size();
    while (i < n) {
        char c = q[i];
        if (c == '&') {
            out += "${";
            std::size_t j = i + 1;
            if (j < n)
                out += q[j++];  // the first character always belongs to the name
            while (j < n && q[j] != '.' && q[j] != '&')
                out += q[j++];
            out += '}';
            if (j < n && q[j] == '.')
                ++j;
            i = j;
        } else if (c == '.') {
            // Outside a variable the "." is dropped and what follows is text.
            if (++i < n) {
                out += lower ? lowered(table, q[i]) : q[i];
                ++i;
            }
        } else {
            out += lower ? lowered(table, c) : c;
            ++i;
        }
    }
    ORV_TRACE("%s return OK, %s", name, out.c_str() + at);
}

bool has_variable(std::string_view q)
{
    return q.find('&') != std::string_view::npos;
}

void append_path_qualifier(std::string& out, std::string_view q, bool lower)
{
    if (has_variable(q)) {
        append_variable_form(out, q, lower);
        return;
    }
    std::size_t at = out.size();
    out.append(q);
    if (lower)
        lower_range(out.data() + at, out.data() + out.size());
    else
        upper_range(out.data() + at, out.data() + out.size());
}

std::string cnv_variable_in_dataset(std::string_view qualifier)
{
    std::string out;
    append_variable_form(out, qualifier, false);
    return out;
}

std::string cnv_variable_in_dataset_for_lowercase_field(std::string_view qualifier)
{
    std::string out;
    append_variable_form(out, qualifier, true);
    return out;
}

std::string& change_case_upper(std::string& text)
{
    upper_range(text.data(), text.data() + text.size());
    return text;
}

std::string& change_case_lower(std::string& text)
{
    lower_range(text.data(), text.data() + text.size());
    return text;
}

void refresh_case_mappings()
{
    fill_case_mappings(case_table());
}

