#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "options.h"
#include "steps.h"
#include "table_file.h"

std::vector<vsam_entry> vsam_list;

namespace {

dataset_index vsam_index;
bool vsam_index_built = false;

constexpr std::size_t npos = std::string_view::npos;

// The whole table file; a failure to read it is reported as a failure to open
// it, with the reader's message. Its storage is the reader's first.
std::string read_table(int message, int alloc_message)
{
    std::string text;
    if (int err = read_table_file(h_vsamfile_in, text, alloc_message))
        orv_abort_sys("fopen()", err, message, h_vsamfile_in.c_str(), err);
    return text;
}

// A ";" in a file name would end the path name's field early in the written
// map; the text quotes the operand.
[[noreturn]] void refuse_file_name(int lineno, std::string_view text)
{
    ORV_TRACE("refuse_file_name line %d: file name holds a ;", lineno);
    orv_abort(47, lineno, std::string(text).c_str());
}

// The map entries the table names; the VSAM steps change no dataset name, so
// one index serves the comparison and the update.
const dataset_index& map_index()
{
    if (!vsam_index_built) {
        // While the map is read on (an early index), its size is not yet known.
        if (!in_background())
            set_alloc_site(24, static_cast<long>(filemap_list.size() * sizeof(std::uint32_t)));
        vsam_index.build_for(vsam_list, [](const vsam_entry& v) { return std::string_view(v.dsname); });
        vsam_index_built = true;
    }
    return vsam_index;
}

}  // namespace

void orv_reset_vsam_table()
{
    vsam_list.clear();
    vsam_index_built = false;
}

namespace {

void read_fct_table()
{
    const std::string data = read_table(54, 58);

    enum { ORV_FALSE, DATASET, DSNAME } VSAM_ENT_NAME = ORV_FALSE;
    bool in_macro = false;
    vsam_entry unlisted;          // the current entry until its DSNAME= is read
    std::size_t listed_at = npos;  // then its place in the table
    auto current = [&]() -> vsam_entry& { return listed_at == npos ? unlisted : vsam_list[listed_at]; };

    for_each_table_line(data, [&](std::string_view line, int lineno) {
        if (line.find("DFHFCT") != npos) {
            const std::string label(line.substr(0, line.find(' ')));
            ORV_TRACE("orv_load_vsamfile line %d: macro %s", lineno, label.c_str());
            // Macros before the first complete definition, such as the
            // table's opening one, carry no file and are not tested.
            if (!vsam_list.empty()) {
                const vsam_entry& previous = current();
                if (VSAM_ENT_NAME == ORV_FALSE)
                    orv_abort(57, label.c_str());
                if (previous.file.empty())
                    orv_abort(55, label.c_str());
                if (previous.dsname.empty())
                    orv_abort(56, label.c_str());
            }
            VSAM_ENT_NAME = ORV_FALSE;
            set_alloc_site(58, static_cast<long>(sizeof(vsam_entry)));
            unlisted = vsam_entry{};
            listed_at = npos;
            in_macro = true;
        }

        std::string_view text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        if (!text.starts_with("DATASET=") && !text.starts_with("DSNAME="))
            return;
        if (!in_macro) {
            ORV_TRACE("orv_load_vsamfile line %d: operand before the first macro ignored", lineno);
            return;
        }
        const bool is_dataset = line.find("DATASET=") != npos;
        VSAM_ENT_NAME = is_dataset ? DATASET : DSNAME;
        std::string_view value = line.substr(line.find('=') + 1);
        value = value.substr(0, std::min(value.find_first_of("\n\t, \r"), value.size()));

        if (is_dataset) {
            if (value.empty())
                orv_abort(60, lineno);
            if (value.find(';') != npos) {
                const auto operand_end = static_cast<std::size_t>(value.data() + value.size() - text.data());
                refuse_file_name(lineno, text.substr(0, operand_end));
            }
            set_alloc_site(59, static_cast<long>(value.size() + 1));
            current().file = value;
        } else {
            if (value.empty())
                orv_abort(62, lineno);
            set_alloc_site(61, static_cast<long>(value.size() + 1));
            // A second DSNAME= of the macro replaces the first: the entry is
            // listed once.
            current().dsname = value;
            if (listed_at == npos) {
                set_alloc_site(58, static_cast<long>(sizeof(vsam_entry)));
                vsam_list.push_back(std::move(unlisted));
                listed_at = vsam_list.size() - 1;
            }
        }
        ORV_TRACE("orv_load_vsamfile line %d: %s %s", lineno, is_dataset ? "DATASET" : "DSNAME",
                  std::string(value).c_str());
    }, line_end::kept);

    // The last macro is tested by no following macro line; a listed entry
    // without its file cannot be applied to the map.
    if (listed_at != npos && vsam_list[listed_at].file.empty())
        orv_abort(55, "");
}

void read_ceda_table()
{
    const std::string data = read_table(44, 51);

    std::string pending_file;  // empty: no file pending
    for_each_table_line(data, [&](std::string_view line, int lineno) {
        std::string_view text = line.substr(std::min(line.find_first_not_of(" \t-"), line.size()));
        if (text.starts_with("FILE(")) {
            std::size_t close = text.find(')', 5);
            if (close == npos)
                orv_abort(47, lineno, std::string(text).c_str());
            if (!pending_file.empty())
                orv_abort(45, lineno, std::string(text.substr(0, close)).c_str());
            if (text.substr(5, close - 5).find(';') != npos)
                refuse_file_name(lineno, text.substr(0, close));
            set_alloc_site(53, static_cast<long>(close - 5 + 1));
            pending_file = text.substr(5, close - 5);
            ORV_TRACE("orv_load_vsamcedafile line %d: file %s", lineno, pending_file.c_str());
        } else if (text.starts_with("DSNAME(")) {
            std::size_t close = text.find(')', 7);
            if (close == npos)
                orv_abort(50, lineno, std::string(text).c_str());
            if (pending_file.empty())
                orv_abort(48, lineno, std::string(text.substr(0, close)).c_str());
            std::string_view value = text.substr(7, close - 7);
            if (value.empty()) {
                ORV_TRACE("orv_load_vsamcedafile line %d: empty dataset name, file %s dropped", lineno,
                          pending_file.c_str());
                pending_file.clear();
                return;
            }
            set_alloc_site(51, static_cast<long>(sizeof(vsam_entry)));
            vsam_list.emplace_back();
            set_alloc_site(52, static_cast<long>(value.size() + 1));
            vsam_list.back().dsname = value;
            set_alloc_site(53, static_cast<long>(pending_file.size() + 1));
            vsam_list.back().file = std::move(pending_file);
            pending_file.clear();
            ORV_TRACE("orv_load_vsamcedafile line %d: dataset %s", lineno, vsam_list.back().dsname.c_str());
        }
    }, line_end::kept);
}

void index_vsam_table()
{
    map_index();
}

}  // namespace

void orv_read_vsamfile_early()
{
    start_table_early(h_vsamfile_in, read_fct_table, index_vsam_table);
}

void orv_read_vsamcedafile_early()
{
    start_table_early(h_vsamfile_in, read_ceda_table, index_vsam_table);
}

void orv_load_vsamfile()
{
    ORV_TRACE("orv_load_vsamfile begin, file %s", h_vsamfile_in.c_str());
    read_table_unless_early(read_fct_table, orv_reset_vsam_table);
    ORV_TRACE("orv_load_vsamfile return OK, %zu entries", vsam_list.size());
}

void orv_load_vsamcedafile()
{
    ORV_TRACE("orv_load_vsamcedafile begin, file %s", h_vsamfile_in.c_str());
    read_table_unless_early(read_ceda_table, orv_reset_vsam_table);
    ORV_TRACE("orv_load_vsamcedafile return OK, %zu entries", vsam_list.size());
}

void orv_compare_filemap_and_vsam()
{
    ORV_TRACE("orv_compare_filemap_and_vsam begin");
    if (!print_table_matches(map_index(), vsam_list)) {
        ORV_TRACE("orv_compare_filemap_and_vsam no matching entry");
        orv_stop(64, h_fileinput.c_str(), h_vsamfile_in.c_str());
    }
    ORV_TRACE("orv_compare_filemap_and_vsam return OK");
}

void orv_update_filemap_for_vsam()
{
    ORV_TRACE("orv_update_filemap_for_vsam begin");
    const dataset_index& index = map_index();
    long count = 0;
    index.for_each_pair(vsam_list, [&](const vsam_entry& v, filemap_entry& entry) {
        if (v.file.size() > field_limit[FIELD_PATHNAME])
            orv_abort(95, v.file.c_str(), static_cast<int>(field_limit[FIELD_PATHNAME]));
        set_alloc_site(24, static_cast<long>(v.file.size() + 1));
        if (entry.type() != "VS")
            entry.rewrite(FIELD_TYPE, "VS");
        entry.rewrite(FIELD_PATHNAME, v.file);
        if (entry.gdgnum() != "0")
            entry.rewrite(FIELD_GDGNUM, "0");
        entry.changed = 1;
        ++count;
    });
    if (count == 0) {
        ORV_TRACE("orv_update_filemap_for_vsam no matching entry");
        orv_stop(63, h_fileinput.c_str(), h_vsamfile_in.c_str());
    }
    ORV_TRACE("orv_update_filemap_for_vsam return OK, %ld changes", count);
}
