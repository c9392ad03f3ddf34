#include "change.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "filemap.h"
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

}  // namespace

// The previous type plays no part: only the catalog and the GDG number are
// looked at, so that the three stay consistent.
void apply_type_change(filemap_entry& entry)
{
    const std::string& type = *h_modify_TYPE;
    ORV_TRACE("apply_type_change begin, -T %s", type.c_str());
    if (type == "LIB") {
        store(entry, FIELD_TYPE, "FS");
        store(entry, FIELD_CATALOG, "__LIB");
    } else if (type == "GDG") {
        store(entry, FIELD_TYPE, "FS");
        store(entry, FIELD_CATALOG, "MASTERCAT");
        if (entry.gdgnum() == "0")
            store(entry, FIELD_GDGNUM, "9");
    } else {
        store(entry, FIELD_TYPE, type);
        if (entry.catalog() == "__LIB")
            store(entry, FIELD_CATALOG, "MASTERCAT");
        store(entry, FIELD_GDGNUM, "0");
    }
    ORV_TRACE("apply_type_change return OK");
}

namespace {

// The steps of one selected entry; `path`, when given, is the pathname that
// its -F template gives it, computed beforehand.
void change_entry(change_templates& templates, filemap_entry& entry, const std::string_view* path)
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
        if (path)
            store_rebuilt_pathname(entry, *path);
        else
            rebuild_pathname(templates, entry);
    }
    if (h_modify_GDG) {
        check_length(*h_modify_GDG, FIELD_GDGNUM, 116);
        if (entry.gdgnum() != *h_modify_GDG)
            entry.set(FIELD_GDGNUM, *h_modify_GDG);
        entry.changed = 1;
    }
}

// What a piece of a batch found: the entries selected, each with its new
// pathname where the piece computed it.
struct change_piece {
    std::vector<std::uint32_t> selected;  // offsets from the batch's first entry
    std::vector<std::uint32_t> path_end;  // ends in `paths`
    std::string paths;
    std::string whole, path;  // working room
};

// Entries handed to the pieces at once: enough to keep every processor
// busy, few enough that their new pathnames take little room beside the map.
constexpr std::size_t batch_entries = std::size_t(1) << 17;

// Changes the entries up to the first selected one, which makes the checks
// of the change values and prepares the templates, in the order of the
// steps; returns the entry behind it.
std::size_t change_first_selected(change_templates& templates, std::size_t to)
{
    for (std::size_t i = 0; i < to; ++i) {
        filemap_entry& entry = filemap_list[i];
        if (entry_matches_filter(entry)) {
            change_entry(templates, entry, nullptr);
            return i + 1;
        }
    }
    return to;
}

// The entries [i, to) changed, those before i being done: a batch at a
// time, its pieces select the entries and, where the pathname comes from a
// whole-name form, build the new pathnames; then the steps store the
// results in list order, as they would one entry after another.
void change_entries(change_templates& templates, std::size_t i, std::size_t to)
{
    std::vector<change_piece> pieces;
    for (std::size_t from = i; from < to; from += batch_entries) {
        const std::size_t batch_end = std::min(to, from + batch_entries);
        const std::size_t count = pieces_for(work_kind::entries, batch_end - from);
        // A single piece builds nothing ahead: the steps build each
        // pathname in their turn, as a trace shows them.
        const bool paths = count > 1 && h_modify_FILENAME && pathname_from_whole_name(templates);
        pieces.resize(count);
        run_pieces(count, [&](std::size_t k) {
            change_piece& p = pieces[k];
            p.selected.clear();
            p.path_end.clear();
            p.paths.clear();
            const auto [begin, end] = piece_of(from, batch_end, count, k);
            for (std::size_t e = begin; e < end; ++e) {
                const filemap_entry& entry = filemap_list[e];
                if (!entry_matches_filter(entry))
                    continue;
                if (paths) {
                    whole_name_pathname(templates, entry, p.whole, p.path);
                    p.paths += p.path;
                }
                p.selected.push_back(static_cast<std::uint32_t>(e - from));
                p.path_end.push_back(static_cast<std::uint32_t>(p.paths.size()));
            }
        });
        for (const change_piece& p : pieces) {
            std::uint32_t start = 0;
            for (std::size_t s = 0; s < p.selected.size(); ++s) {
                const std::string_view path(p.paths.data() + start, p.path_end[s] - start);
                start = p.path_end[s];
                change_entry(templates, filemap_list[from + p.selected[s]], paths ? &path : nullptr);
            }
        }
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
