// The table files of the table-driven updates, read whole: the readers keep
// views into the text, which lives until the process ends.
#pragma once

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "parallel.h"

// A table's text as read.
struct table_text {
    std::string other;
    std::string_view view;
};

// Reads the file into `text`. Returns 0, or the errno of the open or read
// that failed. `alloc_message` names the storage for the allocation banner.
int read_table_file(const std::string& name, table_text& text, int alloc_message);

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
// The first line is numbered `first_line`, for a piece of a table.
template <class F>
void for_each_table_line(std::string_view text, const diagnostics& log, F&& f, line_end end = line_end::dropped,
                         int first_line = 1)
{
    const bool has_nul = text.find('\0') != std::string_view::npos;
    int number = first_line - 1;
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

// A table cut at line ends into pieces to be read at once, each with the
// number of its first line, as many as pieces_for cuts.
struct table_piece {
    std::string_view text;
    int first_line;
    std::size_t lines;  // line ends in it
};
std::vector<table_piece> table_pieces(std::string_view text);

// Reads a table whose lines are each read on their own, in pieces at once:
// read_line(line, number, rows, log, site) reads one, as
// for_each_table_line gives it. The rows and the diagnostics come out in the
// table's order up to the first fatal one, as a reading of one line after
// another would leave them; storage that runs out is thrown on as
// std::bad_alloc, `site` naming where.
template <class Row, class ReadLine>
void read_lines_in_pieces(std::string_view text, std::vector<Row>& rows, diagnostics& log, alloc_site& site,
                          ReadLine read_line, line_end end = line_end::dropped)
{
    const std::vector<table_piece> pieces = table_pieces(text);
    struct part {
        std::vector<Row> rows;
        diagnostics log;
        alloc_site site;
        bool no_storage = false;
    };
    std::vector<part> parts(pieces.size());
    // The first piece reads its rows into `rows` itself, with room for a
    // row a line of the whole table, so that only the later pieces' rows
    // are copied in behind them.
    const bool first_in_place = rows.empty();
    if (first_in_place) {
        std::size_t lines = 0;
        for (const table_piece& piece : pieces)
            lines += piece.lines + 1;
        rows.reserve(lines);
    }
    run_pieces(pieces.size(), [&](std::size_t k) {
        part& p = parts[k];
        std::vector<Row>& into = k == 0 && first_in_place ? rows : p.rows;
        p.log = diagnostics(log.tracing());
        p.site = site;
        try {
            // Room for a row a line at once: growing a piece's rows would
            // take and give back storage while the others fault theirs in.
            into.reserve(into.size() + pieces[k].lines + 1);
            for_each_table_line(
                pieces[k].text, p.log,
                [&](std::string_view line, int number) { read_line(line, number, into, p.log, p.site); }, end,
                pieces[k].first_line);
        } catch (const std::bad_alloc&) {
            p.no_storage = true;
        }
    });
    std::size_t total = rows.size();
    for (const part& p : parts)
        total += p.rows.size();
    rows.reserve(total);
    for (part& p : parts) {
        log.append(std::move(p.log));
        site = p.site;
        if (p.no_storage)
            throw std::bad_alloc();
        rows.insert(rows.end(), p.rows.begin(), p.rows.end());
        if (log.stopped())
            break;
    }
}

// Reads the lines of a table in pieces at once into a record each,
// lex_line(line, number, records) adding any (a line may add none); the
// records of all the table in order, a list a piece, for a reader whose
// lines depend on those before to go through one after another.
template <class Record, class LexLine>
std::vector<std::vector<Record>> lex_lines_in_pieces(std::string_view text, LexLine lex_line,
                                                     line_end end = line_end::dropped)
{
    const std::vector<table_piece> pieces = table_pieces(text);
    std::vector<std::vector<Record>> records(pieces.size());
    run_pieces(pieces.size(), [&](std::size_t k) {
        const diagnostics never_stopped;
        records[k].reserve(pieces[k].lines + 1);
        for_each_table_line(
            pieces[k].text, never_stopped,
            [&](std::string_view line, int number) { lex_line(line, number, records[k]); }, end,
            pieces[k].first_line);
    });
    return records;
}
