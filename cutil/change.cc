// The change step of FILTER: the -T, -C, -D, -F and -G values applied to
// the selected entries, one after another or their lines made in pieces.
#include "change.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "filemap.h"
#include "map_text.h"
#include "options.h"
#include "parallel.h"
#include "select.h"
#include "template.h"

namespace {

// A field that keeps its value stays a view into the loaded map.
void store(filemap_entry& entry, int field, std::string_view value)
{
    if (entry.get(field) != value)
        entry.set(field, std::string(value));
}

// The change values are checked only when a selected entry reaches them.
void check_length(const std::string& value, int field, int message)
{
    if (value.size() > field_limit[field])
        orv_abort(message, value.c_str(), static_cast<int>(field_limit[field]));
}

// The fields a -T value gives an entry, into `values` (a field left without
// data keeps its value). The previous type plays no part: only the catalog
// and the GDG number are looked at, so that the three stay consistent.
void type_change_values(const filemap_entry& entry, std::string_view (&values)[FIELD_COUNT])
{
    const std::string& type = *h_modify_TYPE;
    if (type == "LIB") {
        values[FIELD_TYPE] = "FS";
        values[FIELD_CATALOG] = "__LIB";
    } else if (type == "GDG") {
        values[FIELD_TYPE] = "FS";
        values[FIELD_CATALOG] = "MASTERCAT";
        if (entry.gdgnum() == "0")
            values[FIELD_GDGNUM] = "9";
    } else {
        values[FIELD_TYPE] = type;
        if (entry.catalog() == "__LIB")
            values[FIELD_CATALOG] = "MASTERCAT";
        values[FIELD_GDGNUM] = "0";
    }
}

void apply_type_change(filemap_entry& entry)
{
    ORV_TRACE("apply_type_change begin, -T %s", h_modify_TYPE->c_str());
    std::string_view values[FIELD_COUNT] = {};
    type_change_values(entry, values);
    for (int field = 0; field < FIELD_COUNT; ++field)
        if (values[field].data() != nullptr)
            store(entry, field, values[field]);
    ORV_TRACE("apply_type_change return OK");
}

// The steps of one selected entry.
void change_entry(change_templates& templates, filemap_entry& entry)
{
    ORV_TRACE("orv_update_filemap changing %s", std::string(entry.dataset()).c_str());
    if (h_modify_TYPE) {
        apply_type_change(entry);
        entry.changed = 1;
    }
    if (h_modify_DATASET) {
        check_length(*h_modify_DATASET, FIELD_DATASET, 79);
        entry.changed = 1;
        rebuild_dataset_name(templates, entry);
    }
    if (h_modify_CATALOG) {
        check_length(*h_modify_CATALOG, FIELD_CATALOG, 94);
        store(entry, FIELD_CATALOG, *h_modify_CATALOG);
        entry.changed = 1;
    }
    if (h_modify_FILENAME) {
        check_length(*h_modify_FILENAME, FIELD_PATHNAME, 95);
        entry.changed = 1;
        rebuild_pathname(templates, entry);
    }
    if (h_modify_GDG) {
        check_length(*h_modify_GDG, FIELD_GDGNUM, 116);
        if (entry.gdgnum() != *h_modify_GDG)
            entry.set(FIELD_GDGNUM, *h_modify_GDG);
        entry.changed = 1;
    }
}

// The fields a change gives a selected entry, once the first selected one
// has made the checks of the change values, where they depend on nothing
// but the entry: no -D, and a -F of a whole-name form, whose new pathname
// is `path`.
void line_values(const filemap_entry& entry, std::string_view path, std::string_view (&values)[FIELD_COUNT])
{
    if (h_modify_TYPE)
        type_change_values(entry, values);
    if (h_modify_CATALOG)
        values[FIELD_CATALOG] = *h_modify_CATALOG;
    if (h_modify_FILENAME)
        values[FIELD_PATHNAME] = path;
    if (h_modify_GDG)
        values[FIELD_GDGNUM] = *h_modify_GDG;
}

// The map's text given back a part at a time.
constexpr std::ptrdiff_t give_back_bytes = std::ptrdiff_t(1) << 20;

// What a piece of the entries made: their new lines, or where a new
// pathname is too long, the first such entry.
struct change_piece {
    entry_lines lines;
    std::size_t too_long = SIZE_MAX;
    bool no_storage = false;
    std::string whole, path;  // working room
};

// Changes the entries up to the first selected one, which makes the checks
// of the change values and prepares the templates, in the order of the
// steps; returns the entry behind it.
std::size_t change_first_selected(change_templates& templates, std::size_t to)
{
    for (std::size_t i = 0; i < to; ++i) {
        filemap_entry& entry = filemap_list[i];
        if (entry_matches_filter(entry)) {
            change_entry(templates, entry);
            return i + 1;
        }
    }
    return to;
}

// The entries [i, to) changed, those before i being done. Where each new
// line depends on nothing but its entry, the pieces make the lines at once
// and the entries take them; otherwise, and in a single piece, the steps
// change one entry after another, as a trace shows them.
void change_entries(change_templates& templates, std::size_t i, std::size_t to)
{
    const std::size_t count = pieces_for(work_kind::entries, to - i);
    const bool pure = !h_modify_DATASET && (!h_modify_FILENAME || pathname_from_whole_name(templates));
    if (count == 1 || !pure) {
        for (; i < to; ++i) {
            filemap_entry& entry = filemap_list[i];
            if (entry_matches_filter(entry))
                change_entry(templates, entry);
        }
        return;
    }
    std::vector<change_piece> pieces(count);
    run_pieces(count, [&](std::size_t k) {
        change_piece& p = pieces[k];
        const auto [from, end] = piece_of(i, to, count, k);
        // Every line of the piece is made anew, the lines left as they are
        // copied, so that the map's text of it is not read again: its pages
        // are given back as the lines are made, and the map and its new
        // lines do not take room at once.
        const char* given_back = end > from ? filemap_list[from].line : nullptr;
        try {
            for (std::size_t e = from; e < end; ++e) {
                filemap_entry& entry = filemap_list[e];
                if (!entry_matches_filter(entry)) {
                    p.lines.add(entry, {});
                    continue;
                }
                if (h_modify_FILENAME) {
                    whole_name_pathname(templates, entry, p.whole, p.path);
                    if (p.path.size() > field_limit[FIELD_PATHNAME]) {
                        p.too_long = e;
                        return;
                    }
                }
                std::string_view values[FIELD_COUNT] = {};
                line_values(entry, p.path, values);
                p.lines.add(entry, values);
                entry.changed = 1;
                if (entry.line - given_back >= give_back_bytes) {
                    give_back_map_text(given_back, entry.line);
                    given_back = entry.line;
                }
            }
        } catch (const std::bad_alloc&) {
            p.no_storage = true;
        }
    });
    // As one entry after another: the first pathname too long ends the run,
    // then storage that a piece before it lacked.
    for (change_piece& p : pieces) {
        if (p.no_storage)
            report_alloc_site({24, entry_record_bytes});
        if (p.too_long != SIZE_MAX)
            store_rebuilt_pathname(filemap_list[p.too_long], p.path);
        keep_entry_lines(p.lines.take_storage());
    }
}

}  // namespace

void orv_update_filemap()
{
    ORV_TRACE("orv_update_filemap begin");
    if (!h_modify_TYPE && !h_modify_CATALOG && !h_modify_DATASET && !h_modify_FILENAME && !h_modify_GDG) {
        ORV_TRACE("orv_update_filemap no change option");
        return;
    }
    refresh_case_mappings();
    change_templates templates;
    const std::size_t to = filemap_list.size();
    change_entries(templates, change_first_selected(templates, to), to);
    ORV_TRACE("orv_update_filemap return OK");
}
