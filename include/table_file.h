// The table files of the table-driven updates, read whole: the readers keep
// views into the text, which lives until the process ends.
#pragma once

#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

// Reads the file into `text`. Returns 0, or the errno of the open or read
// that failed. `alloc_message` names the storage for the allocation banner.
int read_table_file(const std::string& name, std::string& text, int alloc_message);

// The first byte of `text` from `pos` on that is one of `set` (that is
// not, for find_first_not_in), or npos. string_view's own forms look each
// byte up in the set with a call, which the table readers' short fields
// pay for on every line.
template <char... set>
std::size_t find_first_in(std::string_view text, std::size_t pos = 0)
{
    for (std::size_t i = pos; i < text.size(); ++i)
        if (((text[i] == set) || ...))
            return i;
    return std::string_view::npos;
}
template <char... set>
std::size_t find_first_not_in(std::string_view text, std::size_t pos = 0)
{
    for (std::size_t i = pos; i < text.size(); ++i)
        if (!((text[i] == set) || ...))
            return i;
    return std::string_view::npos;
}

enum class line_end { dropped, kept };

// Calls f(line, number) for each line of the text, counted from 1, without
// its line feed unless asked to keep it, until the log has a fatal
// diagnostic. A line's text ends at a NUL byte, as it does for the C string
// functions.
template <class F>
void for_each_table_line(std::string_view text, const reader_log& log, F&& f, line_end end = line_end::dropped)
{
    const bool has_nul = text.find('\0') != std::string_view::npos;
    int number = 0;
    std::size_t start = 0;
    while (start < text.size() && !log.stopped()) {
        std::size_t nl = text.find('\n', start);
        std::size_t stop = nl == std::string_view::npos ? text.size() : nl;
        std::size_t length = stop - start + (end == line_end::kept && nl != std::string_view::npos);
        std::string_view line = text.substr(start, length);
        if (has_nul)
            line = line.substr(0, line.find('\0'));
        f(line, ++number);
        start = stop + 1;
    }
}

// A table's reading: its text, taken by the run, and what parsing it found,
// for the action's reading step to report.
template <class Row>
struct table_reading_of {
    bool taken = false;
    int err = 0;  // of opening or reading the file
    std::string text;
    std::vector<Row> rows;
    reader_log log;
    std::optional<storage_site> no_storage;

    void take(const std::string& name, int alloc_message)
    {
        *this = table_reading_of{};
        taken = true;
        err = read_table_file(name, text, alloc_message);
    }
    // parse(text, rows, log, site) parses the text; `site` follows what it
    // asks storage for, so that storage that runs out there is reported as
    // that site's.
    template <class Parse>
    void parse(bool tracing, storage_site site, Parse&& parse_text)
    {
        if (err != 0)
            return;
        log = reader_log(tracing);
        try {
            parse_text(std::string_view(text), rows, log, site);
        } catch (const std::bad_alloc&) {
            no_storage = site;
        }
    }
};
