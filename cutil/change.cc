#include "change.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "filemap.h"
#include "filemap_writer.h"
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
        // The last step: nothing reads this entry as read after it.
        if (entry.gdgnum() != *h_modify_GDG)
            entry.rewrite(FIELD_GDGNUM, *h_modify_GDG);
        entry.changed = 1;
    }
}

// What a piece of entries found: the ones selected, each with its new
// pathname when that could be computed there. A piece that also stores the
// pathnames keeps only the lines that need storage of their own, and the
// entry at which a pathname is too long, where it stops.
struct change_piece {
    std::size_t begin = 0, end = 0;
    std::vector<std::uint32_t> selected;  // offsets from `begin`
    std::vector<std::uint32_t> path_end;  // ends in `paths`
    std::string paths;
    std::size_t too_long = SIZE_MAX;
    std::string whole, path;  // working room
    rewrite_room room;
};

void find_changes(const change_templates& templates, change_piece& p, bool store)
{
    p.selected.clear();
    p.path_end.clear();
    p.paths.clear();
    p.too_long = SIZE_MAX;
    p.room.slack_begin = p.room.slack_end = nullptr;
    for (std::size_t i = p.begin; i < p.end; ++i) {
        if (i + 8 < p.end)
            __builtin_prefetch(filemap_list[i + 8].text());
        filemap_entry& entry = filemap_list[i];
        if (!entry_matches_filter(entry))
            continue;
        const bool made = h_modify_FILENAME.has_value();
        if (made)
            whole_name_pathname(templates, entry, p.whole, p.path);
        if (store && made) {
            if (p.path.size() > field_limit[FIELD_PATHNAME]) {
                p.too_long = i;
                return;
            }
            entry.changed = 1;
            if (entry.rewrite_in(p.room, FIELD_PATHNAME, p.path))
                continue;
            p.paths += p.room.scratch;
        } else if (made) {
            p.paths += p.path;
        }
        p.selected.push_back(static_cast<std::uint32_t>(i - p.begin));
        p.path_end.push_back(static_cast<std::uint32_t>(p.paths.size()));
    }
}

// Entries handed to the pieces at once: enough to keep every processor
// busy, few enough that their new pathnames take little room beside the map.
constexpr std::size_t batch_entries = std::size_t(1) << 17;
constexpr std::size_t min_piece_entries = 4096;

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

// The entries [i, to) changed, those before i being done.
void change_entries(change_templates& templates, std::size_t i, std::size_t to)
{
    // Selecting the entries and building the new pathnames are the work of
    // a change run; the pieces do them, and the steps then store the results
    // in list order, as they would one entry after another.
    const bool in_pieces = (!h_modify_FILENAME || pathname_from_whole_name(templates)) && orv_debugfd == nullptr;
    // A -F change alone is stored there too, each piece placing its lines.
    const bool store = in_pieces && h_modify_FILENAME && !h_modify_TYPE && !h_modify_DATASET && !h_modify_CATALOG &&
                       !h_modify_GDG;
    std::vector<change_piece> pieces;
    auto take_results = [&](std::size_t count) {
        for (std::size_t k = 0; k < count; ++k) {
            const change_piece& p = pieces[k];
            std::uint32_t from = 0;
            for (std::size_t s = 0; s < p.selected.size(); ++s) {
                const std::string_view text(p.paths.data() + from, p.path_end[s] - from);
                from = p.path_end[s];
                filemap_entry& entry = filemap_list[p.begin + p.selected[s]];
                if (!h_modify_FILENAME) {
                    change_entry(templates, entry, nullptr);
                } else if (!store) {
                    change_entry(templates, entry, &text);
                } else {
                    // The whole new line, with its line end; the entry still
                    // has its old lengths.
                    const std::size_t rest = entry.fields_text().size() - entry.length[FIELD_PATHNAME];
                    entry.install(FIELD_PATHNAME, text.size() - 1 - rest, text);
                }
            }
            if (p.too_long != SIZE_MAX)
                store_rebuilt_pathname(filemap_list[p.too_long], p.path);
        }
    };
    if (in_pieces) {
        run_in_batches(
            i, to, batch_entries, min_piece_entries, pieces,
            [&](change_piece& p) { find_changes(templates, p, store); }, take_results);
        i = to;
    }
    for (; i < to; ++i) {
        // The lines were read long ago: the coming ones are asked for early.
        if (i + 8 < to)
            __builtin_prefetch(filemap_list[i + 8].text());
        filemap_entry& entry = filemap_list[i];
        if (entry_matches_filter(entry))
            change_entry(templates, entry, nullptr);
    }
}

// A part of the map whose lines a lone -F change makes straight for the
// output map: the lines of its entries, one after another, up to the entry
// whose new pathname is too long, where it stops.
struct output_part {
    std::string lines;
    std::size_t too_long = SIZE_MAX;
    std::string whole, path;  // working room
};

constexpr std::size_t part_entries = std::size_t(1) << 14;

void make_output_part(const change_templates& templates, std::size_t from, std::size_t to, output_part& p)
{
    p.lines.clear();
    p.too_long = SIZE_MAX;
    for (std::size_t i = from; i < to; ++i) {
        if (i + 8 < to)
            __builtin_prefetch(filemap_list[i + 8].text());
        const filemap_entry& entry = filemap_list[i];
        const std::string_view text = entry.fields_text();
        if (!entry_matches_filter(entry)) {
            p.lines.append(text);
            p.lines += '\n';
            continue;
        }
        whole_name_pathname(templates, entry, p.whole, p.path);
        if (p.path.size() > field_limit[FIELD_PATHNAME]) {
            p.too_long = i;
            return;
        }
        const std::size_t at = p.lines.size();
        const std::size_t size = text.size() - entry.length[FIELD_PATHNAME] + p.path.size();
        p.lines.resize(at + size + 1);
        entry.put_fields(p.lines.data() + at, FIELD_PATHNAME, p.path);
        p.lines[at + size] = '\n';
    }
}

}  // namespace

bool change_goes_straight_to_output()
{
    if (kvar_command_option != ACTION_FILTER || kvar_delete_option || !h_modify_FILENAME || h_modify_TYPE ||
        h_modify_DATASET || h_modify_CATALOG || h_modify_GDG)
        return false;
    if (orv_debugfd != nullptr || kvar_print_option || kvar_print_dataset_gdg_option || h_fileoutput.empty() ||
        h_fileoutput == h_fileinput)
        return false;
    // A whole-name form, which the pieces can build: a numbered reference
    // works on the splits of one entry at a time.
    const std::string& value = *h_modify_FILENAME;
    for (std::size_t at = value.find("%{"); at != std::string::npos; at = value.find("%{", at + 2)) {
        if (at + 5 <= value.size() && value.compare(at + 3, 2, "*}") == 0 &&
            std::string_view("DdFf").find(value[at + 2]) != std::string_view::npos)
            return true;
    }
    return false;
}

void orv_update_and_write_file_map()
{
    // Never traced: a trace changes the map on one thread, step by step.
    refresh_case_mappings();
    change_templates templates;
    const std::size_t to = filemap_list.size();
    const std::size_t i = change_first_selected(templates, to);
    if (!pathname_from_whole_name(templates)) {
        change_entries(templates, i, to);
        orv_write_file_map();
        return;
    }
    // The entries up to the first selected one stand as read; the lines
    // of the rest are made a part at a time and written as they are made.
    const std::size_t parts = (to - i + part_entries - 1) / part_entries;
    const std::size_t ahead = parallel_pieces(SIZE_MAX, 1) + 2;
    std::vector<output_part> made(ahead);
    orv_write_file_map_during([&](map_output& out) {
        out.write_entries_up_to(i);
        run_in_order(
            parts, ahead,
            [&](std::size_t k) {
                const std::size_t from = i + k * part_entries;
                make_output_part(templates, from, std::min(to, from + part_entries), made[k % ahead]);
            },
            [&](std::size_t k) {
                const output_part& p = made[k % ahead];
                out.write_text(p.lines);
                if (p.too_long != SIZE_MAX)
                    store_rebuilt_pathname(filemap_list[p.too_long], p.path);
            });
    });
}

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
