#include <locale.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "options.h"
#include "steps.h"
#include "table_file.h"

namespace {

// One line of the GDG table; the texts are views into the table as read.
struct gdg_entry {
    std::string_view dsname;
    std::string_view gdg;  // as written, stored into the map unchanged
};

std::string gdg_text;
std::vector<gdg_entry> gdg_list;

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

void read_gdg_line(std::string_view line, int lineno)
{
    std::size_t start = line.find_first_not_of(" \t");
    std::string_view rest = start == std::string_view::npos ? std::string_view() : line.substr(start);
    std::size_t sep = rest.find(' ');
    if (sep == std::string_view::npos)
        sep = rest.find('\t');
    if (sep == std::string_view::npos) {
        ORV_TRACE("orv_load_gdgfile line %d: no separator", lineno);
        orv_report(68, lineno);
        return;
    }
    std::string_view dsname = rest.substr(0, sep);
    std::string_view number;
    if (std::size_t from = rest.find_first_not_of(" \t", sep + 1); from != std::string_view::npos) {
        number = rest.substr(from);
        number = number.substr(0, number.find_first_of(" \t\r\n"));
    }
    ORV_TRACE("orv_load_gdgfile line %d: dataset %.*s, number %.*s", lineno, static_cast<int>(dsname.size()),
              dsname.data(), static_cast<int>(number.size()), number.data());
    if (number.empty())
        orv_abort(72, lineno);
    for (unsigned char c : number) {
        // A ';' would end the field early in the written map.
        if (is_letter(c) || c == ';')
            orv_abort(73, lineno);
    }
    if (leading_integer(number) >= 100 || number.size() > field_limit[FIELD_GDGNUM])
        orv_abort(74, lineno);
    set_alloc_site(66, static_cast<long>(sizeof(gdg_entry)));
    gdg_list.push_back({dsname, number});
}

}  // namespace

void orv_reset_gdg_table()
{
    gdg_list.clear();
    gdg_text.clear();
    gdg_index_built = false;
}

namespace {

void read_gdg_table()
{
    if (int err = read_table_file(h_gdgfile_in, gdg_text, 67))
        orv_abort_sys("fopen()", err, 65, h_gdgfile_in.c_str(), err);
    for_each_table_line(gdg_text, read_gdg_line);
}

void index_gdg_table()
{
    gdg_map_index();
}

}  // namespace

void orv_read_gdgfile_early()
{
    start_table_early(h_gdgfile_in, read_gdg_table, index_gdg_table);
}

void orv_load_gdgfile()
{
    ORV_TRACE("orv_load_gdgfile begin, file %s", h_gdgfile_in.c_str());
    read_table_unless_early(read_gdg_table, orv_reset_gdg_table);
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
