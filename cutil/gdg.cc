// The GDG action (-N): the table's reader and the update of the GDG
// numbers it names.
#include "gdg.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "options.h"
#include "table_action.h"
#include "table_file.h"

namespace {

// Letters by the single-byte classification of the locale the environment
// names, also where the reader runs without a run that set the process
// locale first (the fuzz targets).
bool is_letter(unsigned char c)
{
    static const locale_t ctype = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        return l != static_cast<locale_t>(nullptr) ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return isalpha_l(c, ctype) != 0;
}

void read_gdg_line(std::string_view line, int lineno, std::vector<gdg_entry>& list, diagnostics& log,
                   alloc_site& site)
{
    std::size_t start = find_first_not_in<' ', '\t'>(line);
    std::string_view rest = start == std::string_view::npos ? std::string_view() : line.substr(start);
    std::size_t sep = rest.find(' ');
    if (sep == std::string_view::npos)
        sep = rest.find('\t');
    if (sep == std::string_view::npos) {
        READER_TRACE(log, lineno, "orv_load_gdgfile line %d: no separator", lineno);
        log.warning(68, lineno, diagnostic::value_only, lineno);
        return;
    }
    std::string_view dsname = rest.substr(0, sep);
    std::string_view number;
    if (std::size_t from = find_first_not_in<' ', '\t'>(rest, sep + 1); from != std::string_view::npos) {
        number = rest.substr(from);
        number = number.substr(0, find_first_in<' ', '\t', '\r', '\n'>(number));
    }
    READER_TRACE(log, lineno, "orv_load_gdgfile line %d: dataset %.*s, number %.*s", lineno,
                 static_cast<int>(dsname.size()), dsname.data(), static_cast<int>(number.size()), number.data());
    if (number.empty())
        return log.fatal(72, lineno, diagnostic::value_only, lineno);
    for (unsigned char c : number) {
        // A ';' would end the field early in the written map.
        if (is_letter(c) || c == ';')
            return log.fatal(73, lineno, diagnostic::value_only, lineno);
    }
    if (leading_integer(number) >= 100 || number.size() > field_limit[FIELD_GDGNUM])
        return log.fatal(74, lineno, diagnostic::value_only, lineno);
    site = {66, static_cast<long>(sizeof(gdg_entry))};
    list.push_back({dsname, number});
}

void parse_gdg_rows(std::string_view text, std::vector<gdg_entry>& list, diagnostics& log, alloc_site& site)
{
    read_lines_in_pieces(text, list, log, site, read_gdg_line);
}

bool plain_file(const filemap_entry& entry)
{
    return entry.type() == "FS" && !entry.is_library();
}

// Sets the GDG number of each plain-file entry the table names; other
// entries get a warning and stay as they are.
long orv_update_filemap_for_gdg(const table_action<gdg_entry>& action, loaded_table<gdg_entry>& table)
{
    // The update changes no type and no catalog, so whether a pair updates
    // or warns is its own, and an entry ends with the number of the last row
    // of its name: the entries take their numbers in pieces of the map at
    // once, and the warnings found meanwhile are given in pair order (rows
    // in table order, the entries of each in map order).
    const dataset_index& index = index_of(action, table);
    const auto& rows = table.rows;
    struct warned_pair {
        std::uint32_t row;
        std::uint32_t number;  // of the entry: the entries of a name in map order
        const filemap_entry* entry;
        bool operator<(const warned_pair& o) const { return row != o.row ? row < o.row : number < o.number; }
    };
    std::vector<std::vector<warned_pair>> warned(new_line_pieces(index));
    std::vector<long> plain(warned.size(), 0);
    make_new_lines(index, [&](std::size_t k, auto matches, auto&& visit) {
        index.for_each_match(matches, [&](auto name_rows, std::uint32_t number, std::uint32_t) {
            std::string_view values[FIELD_COUNT] = {};
            values[FIELD_GDGNUM] = rows[name_rows.back()].gdg;
            filemap_entry& entry = filemap_list[number];
            if (plain_file(entry)) {
                plain[k] += static_cast<long>(name_rows.size());
                visit(entry, values);
            } else {
                for (std::uint32_t row : name_rows)
                    warned[k].push_back({row, number, &entry});
            }
        });
    });
    long updated = 0;
    std::vector<warned_pair> all;
    for (std::size_t k = 0; k < warned.size(); ++k) {
        all.insert(all.end(), warned[k].begin(), warned[k].end());
        updated += plain[k];
    }
    std::sort(all.begin(), all.end());
    for (const warned_pair& w : all) {
        const std::string dataset(w.entry->dataset());
        ORV_TRACE("orv_update_filemap_for_gdg %s: type %.*s not updated", dataset.c_str(),
                  static_cast<int>(w.entry->type().size()), w.entry->type().data());
        orv_report(76, dataset.c_str());
    }
    return updated;
}

std::string_view gdg_dsname(const gdg_entry& g)
{
    return g.dsname;
}

}  // namespace

const table_action<gdg_entry> gdg_table_action = {
    .load_step = "orv_load_gdgfile",
    .compare_step = "orv_compare_filemap_and_gdg",
    .update_step = "orv_update_filemap_for_gdg",
    .table_file = &h_gdgfile_in,
    .open_message = 65,
    .text_alloc_message = 67,
    .row_site = {66, static_cast<long>(sizeof(gdg_entry))},
    .parse = parse_gdg_rows,
    .dsname_of = gdg_dsname,
    .index_alloc_message = 0,
    .compare_stop = 75,
    .compare_names_table_first = false,
    .update = orv_update_filemap_for_gdg,
    .update_stop = 77,
    .update_none_note = "no entry updated",
    .update_count_note = "updated",
    .write_files = nullptr,
};
