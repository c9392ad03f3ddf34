// The table-driven actions: VSAM (-V), VSAM_CEDA (-v), GDG (-N) and RECORD
// PROPERTY (-r). Each reads its table, lists the map entries that the table
// names (-p) and updates them; each action's unit describes what is its own
// in one table_action, and the driver runs its steps.
#pragma once

#include <cstddef>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console.h"
#include "dataset_index.h"
#include "filemap.h"
#include "map_text.h"
#include "options.h"
#include "parallel.h"
#include "select.h"
#include "table_file.h"

template <class Row>
struct loaded_table;

// A table-driven action as its unit describes it: its rows, its reader, its
// match key, its update and its files, with the names and messages of its
// steps. The driver runs the steps with load_table, compare_table and
// update_from_table.
template <class Row>
struct table_action {
    // The steps by name, as the trace shows them.
    const char* load_step;
    const char* compare_step;
    const char* update_step;
    const std::string* table_file;  // the run option that names the table
    int open_message;               // the table cannot be read: its name, errno
    int text_alloc_message;         // storage for the table's text
    alloc_site row_site;            // storage for a row, until the parser names another
    // The table's text into rows and the diagnostics of its lines; `site`
    // follows what it asks storage for.
    void (*parse)(std::string_view text, std::vector<Row>& rows, diagnostics& log, alloc_site& site);
    std::string_view (*dsname_of)(const Row& row);  // the match key
    int index_alloc_message;  // 0: the index's storage is reported as the last site's
    int compare_stop;         // nothing to list: names the map, then the table,
    bool compare_names_table_first;  // or, when this is set, the table first
    // Applies the rows to the map entries they name; the pairs updated.
    long (*update)(const table_action& action, loaded_table<Row>& table);
    int update_stop;               // nothing updated: names the map, then the table
    const char* update_none_note;  // traced when nothing was updated
    const char* update_count_note;  // what the traced count counts
    // Writes the files of the pairs that the update named in the entries,
    // in pair order, reporting as the run does; null where there are none.
    void (*write_files)(const table_action& action, loaded_table<Row>& table);
};

// A table as a run loaded it: the text, its rows (views into it) and, once
// a step asks for it, the index of their names, which serves every step
// since none changes a dataset name.
template <class Row>
struct loaded_table {
    table_text text;
    std::vector<Row> rows;
    dataset_index index;
    bool indexed = false;
};

// Reports what reading the table found: a table that cannot be read ends
// the run, then the lines' diagnostics, then storage that ran out.
void report_table_reading(const char* step, const std::string& file, int open_message, int err,
                          const diagnostics& log, const std::optional<alloc_site>& no_storage,
                          std::size_t rows);
// Ends the steps that found nothing: the stop's message names the map,
// then the table, or the table first.
[[noreturn]] void stop_for_nothing_found(int stop, const std::string& table_file, bool table_first);

// Reads and parses the table, reporting what its lines raised.
template <class Row>
void load_table(const table_action<Row>& action, loaded_table<Row>& table)
{
    const std::string& file = *action.table_file;
    ORV_TRACE("%s begin, file %s", action.load_step, file.c_str());
    table = loaded_table<Row>{};
    const int err = read_table_file(file, table.text, action.text_alloc_message);
    diagnostics log(orv_debugfd != nullptr);
    std::optional<alloc_site> no_storage;
    // Storage that runs out in the parse is kept with the reading, as it
    // is in work run in pieces, and reported in order.
    if (err == 0) {
        run_pieces(1, [&](std::size_t) {
            alloc_site site = action.row_site;
            try {
                action.parse(table.text.view, table.rows, log, site);
            } catch (const std::bad_alloc&) {
                no_storage = site;
            }
        });
    }
    report_table_reading(action.load_step, file, action.open_message, err, log, no_storage, table.rows.size());
}

// The index of the rows' names, made once.
template <class Row>
const dataset_index& index_of(const table_action<Row>& action, loaded_table<Row>& table)
{
    if (!table.indexed) {
        if (action.index_alloc_message != 0)
            set_alloc_site(action.index_alloc_message, entry_record_bytes);
        table.index.build_for(table.rows, action.dsname_of);
        table.indexed = true;
    }
    return table.index;
}

// Lists the map entries that the rows name (-p), pair by pair.
template <class Row>
void compare_table(const table_action<Row>& action, loaded_table<Row>& table)
{
    ORV_TRACE("%s begin", action.compare_step);
    const dataset_index& index = index_of(action, table);
    print_search_header();
    bool found = false;
    index.for_each_pair(table.rows, [&](const Row&, const filemap_entry& entry) {
        print_entry_line(entry);
        found = true;
    });
    printline();
    if (!found) {
        ORV_TRACE("%s no matching entry", action.compare_step);
        stop_for_nothing_found(action.compare_stop, *action.table_file, action.compare_names_table_first);
    }
    ORV_TRACE("%s return OK", action.compare_step);
}

// The update, then the files of its pairs.
template <class Row>
void update_from_table(const table_action<Row>& action, loaded_table<Row>& table)
{
    ORV_TRACE("%s begin", action.update_step);
    const long count = action.update(action, table);
    if (action.write_files != nullptr)
        action.write_files(action, table);
    if (count == 0) {
        ORV_TRACE("%s %s", action.update_step, action.update_none_note);
        stop_for_nothing_found(action.update_stop, *action.table_file, false);
    }
    ORV_TRACE("%s return OK, %ld %s", action.update_step, count, action.update_count_note);
}

// The pieces that try_new_lines cuts the matched entries into.
inline std::size_t new_line_pieces(const dataset_index& index)
{
    return pieces_for(work_kind::entries, index.matches());
}

// The new lines of an update, made in the new_line_pieces of the matched
// entries of `index` at once; each entry is matched once. lines_of(k,
// matches, visit) calls visit(entry, values) for each of the matched
// entries of piece k (a span of dataset_index::match, for
// dataset_index::for_each_match) that takes a new line, with its new fields
// as entry_lines::add takes them. The entries are marked changed. Returns
// the storage of the first piece that could not have it, once all are
// done; make_new_lines reports it.
template <class LinesOf>
std::optional<alloc_site> try_new_lines(const dataset_index& index, LinesOf lines_of)
{
    struct piece {
        entry_lines lines;
        bool no_storage = false;
    };
    const std::size_t count = new_line_pieces(index);
    std::vector<piece> pieces(count);
    run_pieces(count, [&](std::size_t k) {
        const auto [from, to] = piece_of(0, index.matches(), count, k);
        piece& p = pieces[k];
        try {
            lines_of(k, index.all_matches().subspan(from, to - from),
                     [&](filemap_entry& entry, const std::string_view (&values)[FIELD_COUNT]) {
                         p.lines.add(entry, values);
                         entry.changed = 1;
                     });
        } catch (const std::bad_alloc&) {
            p.no_storage = true;
        }
    });
    for (piece& p : pieces)
        keep_entry_lines(p.lines.take_storage());
    // The lines were made from the map: one cut short meanwhile ends the
    // run before anything made from it is reported.
    orv_check_map_unchanged();
    for (const piece& p : pieces)
        if (p.no_storage)
            return alloc_site{24, entry_record_bytes};
    return std::nullopt;
}

template <class LinesOf>
void make_new_lines(const dataset_index& index, LinesOf lines_of)
{
    if (const auto no_storage = try_new_lines(index, lines_of))
        report_alloc_site(*no_storage);
}
