#include <locale.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "options.h"
#include "parallel.h"
#include "steps.h"
#include "table_file.h"

namespace {

// One line of the GDG table; the texts are views into the table as read.
struct gdg_entry {
    std::string_view dsname;
    std::string_view gdg;  // as written, stored into the map unchanged
};

std::vector<gdg_entry> gdg_list;
table_reading_of<gdg_entry> gdg_reading;

dataset_index gdg_index;
bool gdg_index_built = false;

const dataset_index& gdg_map_index()
{
    if (!gdg_index_built) {
        gdg_index.build_for(gdg_list, [](const gdg_entry& g) { return g.dsname; });
        gdg_index_built = true;
    }
    return gdg_index;
}

// Letters by the single-byte classification of the locale the environment
// names, whether or not the catalog has set the process locale yet.
bool is_letter(unsigned char c)
{
    static const locale_t ctype = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
        return l != static_cast<locale_t>(nullptr) ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return isalpha_l(c, ctype) != 0;
}

void read_gdg_line(std::string_view line, int lineno, std::vector<gdg_entry>& list, reader_log& log,
                   storage_site& site)
{
    std::size_t start = line.find_first_not_of(" \t");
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
    if (std::size_t from = rest.find_first_not_of(" \t", sep + 1); from != std::string_view::npos) {
        number = rest.substr(from);
        number = number.substr(0, number.find_first_of(" \t\r\n"));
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

void parse_gdg_rows(std::string_view text, std::vector<gdg_entry>& list, reader_log& log, storage_site& site)
{
    for_each_table_line(text, log, [&](std::string_view line, int lineno) { read_gdg_line(line, lineno, list, log, site); });
}

void take_gdg_text()
{
    gdg_reading.take(h_gdgfile_in, 67);
}

void parse_gdg_text()
{
    gdg_reading.parse(orv_debugfd != nullptr, {66, static_cast<long>(sizeof(gdg_entry))}, parse_gdg_rows);
}

}  // namespace

const table_reading gdg_table_reading = {take_gdg_text, parse_gdg_text};

void orv_reset_gdg_table()
{
    gdg_list.clear();
    gdg_reading = {};
    gdg_index_built = false;
}

void orv_load_gdgfile()
{
    ORV_TRACE("orv_load_gdgfile begin, file %s", h_gdgfile_in.c_str());
    if (!gdg_reading.taken) {
        take_gdg_text();
        run_pieces(1, [](std::size_t) { parse_gdg_text(); });
    }
    if (int err = gdg_reading.err)
        orv_abort_sys("fopen()", err, 65, h_gdgfile_in.c_str(), err);
    // Its warnings leave the flag alone.
    report_diagnostics(gdg_reading.log.list(), false);
    if (gdg_reading.no_storage)
        report_storage_site(*gdg_reading.no_storage);
    // The entries are views into the text, which stays where it is.
    gdg_list = std::move(gdg_reading.rows);
    ORV_TRACE("orv_load_gdgfile return OK, %zu entries", gdg_list.size());
}

void orv_compare_filemap_and_gdg()
{
    ORV_TRACE("orv_compare_filemap_and_gdg begin");
    if (!print_table_matches(gdg_map_index(), gdg_list)) {
        ORV_TRACE("orv_compare_filemap_and_gdg no matching entry");
        orv_stop(75, h_fileinput.c_str(), h_gdgfile_in.c_str());
    }
    ORV_TRACE("orv_compare_filemap_and_gdg return OK");
}

void orv_update_filemap_for_gdg()
{
    ORV_TRACE("orv_update_filemap_for_gdg begin");
    long updated = 0;
    gdg_map_index().for_each_pair(gdg_list, [&](const gdg_entry& g, filemap_entry& entry) {
        if (entry.type() == "FS" && !entry.is_library()) {
            entry.rewrite(FIELD_GDGNUM, g.gdg);
            entry.changed = 1;
            ++updated;
            return;
        }
        std::string dataset(entry.dataset());
        ORV_TRACE("orv_update_filemap_for_gdg %s: type %.*s not updated", dataset.c_str(),
                  static_cast<int>(entry.type().size()), entry.type().data());
        orv_report(76, dataset.c_str());
    });
    if (updated == 0) {
        ORV_TRACE("orv_update_filemap_for_gdg no entry updated");
        orv_stop(77, h_fileinput.c_str(), h_gdgfile_in.c_str());
    }
    ORV_TRACE("orv_update_filemap_for_gdg return OK, %ld updated", updated);
}
