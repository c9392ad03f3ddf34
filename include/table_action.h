// The table-driven actions: VSAM (-V), VSAM_CEDA (-v), GDG (-N) and RECORD
// PROPERTY (-r). Each reads its table, lists the map entries that the table
// names (-p) and updates them; one skeleton runs them all, and each action's
// unit describes what is its own.
#pragma once

#include <cstddef>
#include <functional>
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
#include "table_file.h"

// What the skeleton needs of an action, whatever its rows.
struct table_action_info {
    // The action's steps by name, as the trace shows them.
    const char* load_step;
    const char* compare_step;
    const char* update_step;
    const std::string* table_file;  // the run option that names the table
    int open_message;               // the table cannot be read: its name, errno
    int compare_stop;               // nothing to list: names the map, then the table,
    bool compare_names_table_first;  // or, when this is set, the table first
    int update_stop;                 // nothing updated: names the map, then the table
    const char* update_none_note;    // traced when nothing was updated
    const char* update_count_note;   // what the traced count counts
};

template <class Row>
class table_action_of;

// One action: the skeleton's part and the part of its unit.
template <class Row>
struct table_descriptor {
    table_action_info info;
    int text_alloc_message;  // storage for the table's text
    storage_site row_site;   // storage for a row, until the parser names another
    // The table's text into rows and the diagnostics of its lines.
    void (*parse)(std::string_view text, std::vector<Row>& rows, reader_log& log, storage_site& site);
    std::string_view (*dsname_of)(const Row& row);
    int index_alloc_message;  // 0: the index's storage is reported as the last site's
    // Applies the rows to the map entries they name; the pairs updated.
    long (*update)(table_action_of<Row>& table);
    // Writes the files of the pairs that the update named in the entries,
    // in pair order, reporting as the run does; null where there are none.
    void (*write_files)(table_action_of<Row>& table);
};

// The steps of one action over the state of one run: the table as read and
// the index of its names. A new run starts from a new object.
class table_action {
public:
    explicit table_action(const table_action_info& info) : info_(info) {}
    virtual ~table_action() = default;
    table_action(const table_action&) = delete;
    table_action& operator=(const table_action&) = delete;

    const table_action_info& info() const { return info_; }
    // The steps, in the order run_table_action runs them.
    void load();
    void compare();
    // The update, then the files of its pairs.
    void update();

protected:
    // Opens and reads the table, keeping any failure; parses the text taken,
    // reporting nothing.
    virtual void take_text() = 0;
    virtual void parse_text() = 0;
    virtual int read_error() const = 0;
    virtual const reader_log& parse_log() const = 0;
    virtual const std::optional<storage_site>& parse_no_storage() const = 0;
    // Takes the parsed rows as the table; their number.
    virtual std::size_t take_rows() = 0;
    // Makes the index of the rows' names, if it is not made yet; calls
    // f(entry) for every map entry a row names, pair by pair.
    virtual void make_index() = 0;
    virtual void for_each_match(const std::function<void(const filemap_entry&)>& f) = 0;
    virtual long apply() = 0;
    virtual void write_files() = 0;

private:
    const table_action_info& info_;
};

template <class Row>
class table_action_of : public table_action {
public:
    explicit table_action_of(const table_descriptor<Row>& d) : table_action(d.info), d_(d) {}
    const std::vector<Row>& rows() const { return rows_; }
    // The steps change no dataset name, so one index serves them all.
    const dataset_index& index()
    {
        if (!index_built_) {
            if (d_.index_alloc_message != 0)
                set_alloc_site(d_.index_alloc_message, entry_record_bytes);
            index_.build_for(rows_, d_.dsname_of);
            index_built_ = true;
        }
        return index_;
    }

protected:
    void take_text() override { reading_.take(*d_.info.table_file, d_.text_alloc_message); }
    void parse_text() override { reading_.parse(orv_debugfd != nullptr, d_.row_site, d_.parse); }
    int read_error() const override { return reading_.err; }
    const reader_log& parse_log() const override { return reading_.log; }
    const std::optional<storage_site>& parse_no_storage() const override { return reading_.no_storage; }
    std::size_t take_rows() override
    {
        // The rows are views into the text, which the reading keeps.
        rows_ = std::move(reading_.rows);
        return rows_.size();
    }
    void make_index() override { index(); }
    void for_each_match(const std::function<void(const filemap_entry&)>& f) override
    {
        index().for_each_pair(rows_, [&](const Row&, const filemap_entry& entry) { f(entry); });
    }
    long apply() override { return d_.update(*this); }
    void write_files() override
    {
        if (d_.write_files != nullptr)
            d_.write_files(*this);
    }

private:
    const table_descriptor<Row>& d_;
    table_reading_of<Row> reading_;
    std::vector<Row> rows_;
    dataset_index index_;
    bool index_built_ = false;
};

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
std::optional<storage_site> try_new_lines(const dataset_index& index, LinesOf lines_of)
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
            return storage_site{24, entry_record_bytes};
    return std::nullopt;
}

template <class LinesOf>
void make_new_lines(const dataset_index& index, LinesOf lines_of)
{
    if (const auto no_storage = try_new_lines(index, lines_of))
        report_storage_site(*no_storage);
}

// The steps in their order: read the table; compare, with -p; update; the
// change report, with -P; the output map, with -o.
void run_table_action(table_action& action);
