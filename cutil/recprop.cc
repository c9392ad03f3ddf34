// The RECORD PROPERTY action (-r): the record descriptor table's reader,
// the property files' names and lines, and the paths recorded in the
// entries.
#include "recprop.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "console.h"
#include "options.h"
#include "property_files.h"
#include "table_file.h"

namespace {

const std::size_t path_limit = 1024;

// Where a field that starts at `from` ends: at its first blank, else at its
// first tab; npos when it runs to the end of the line.
std::size_t field_end(std::string_view text, std::size_t from)
{
    std::size_t end = text.find(' ', from);
    if (end == std::string_view::npos)
        end = text.find('\t', from);
    return end;
}

// A "/" would put the record-property file outside the -R directory, and a
// ";" would end the path's field early in the written map.
bool unfit_for_file_name(std::string_view field)
{
    return find_first_in<'/', ';'>(field) != std::string_view::npos;
}

void read_rec_line(std::string_view line, int lineno, std::vector<rec_entry>& list, diagnostics& log,
                   alloc_site& site)
{
    line = line.substr(0, line.find('\r'));
    std::size_t start = find_first_not_in<' ', '\t'>(line);
    if (start == std::string_view::npos)
        return log.fatal(120, lineno, diagnostic::value_only, lineno);
    line = line.substr(start);

    std::size_t end = field_end(line, 0);
    std::string_view dsname = line.substr(0, end);
    std::size_t from = end == std::string_view::npos ? end : find_first_not_in<' ', '\t'>(line, end);
    if (from == std::string_view::npos)
        return log.fatal(122, lineno, diagnostic::value_only, lineno);
    end = field_end(line, from);
    std::string_view type = line.substr(from, end == std::string_view::npos ? end : end - from);
    READER_TRACE(log, lineno, "orv_load_recdescriptor_file line %d: dataset %.*s, code %.*s", lineno,
                 static_cast<int>(dsname.size()), dsname.data(), static_cast<int>(type.size()), type.data());
    if (unfit_for_file_name(type))
        return log.fatal(122, lineno, diagnostic::value_only, lineno);

    from = end == std::string_view::npos ? end : find_first_not_in<' ', '\t'>(line, end);
    if (from == std::string_view::npos)
        return log.fatal(124, lineno, diagnostic::value_only, lineno);
    end = field_end(line, from);
    std::string_view len = line.substr(from, end == std::string_view::npos ? end : end - from);
    READER_TRACE(log, lineno, "orv_load_recdescriptor_file line %d: length %.*s", lineno,
                 static_cast<int>(len.size()), len.data());
    if (unfit_for_file_name(len))
        return log.fatal(124, lineno, diagnostic::value_only, lineno);

    site = {118, static_cast<long>(sizeof(rec_entry))};
    list.push_back({dsname, type, len});
}

void parse_rec_rows(std::string_view text, std::vector<rec_entry>& list, diagnostics& log, alloc_site& site)
{
    read_lines_in_pieces(text, list, log, site, read_rec_line);
}

std::string property_line(const rec_entry& rec)
{
    if (rec.type == "F")
        return "record " + std::string(rec.len) + "\n";
    if (rec.type == "V")
        return "recordv " + std::string(rec.len) + "\n";
    return std::string(rec.type) + " " + std::string(rec.len) + "\n";
}

// The path of the row's record-property file, made in `path`, whose
// storage a caller that makes many may keep.
void property_path_into(std::string& path, const std::string& dir, const rec_entry& rec)
{
    path.assign(dir);
    path += '/';
    path += rec.type;
    path += rec.len;
    path += ".trel";
}

// The path and the line of each format (code and length) met, made once:
// the rows of a table share a few formats, and the pairs of a row come one
// after another.
class row_texts {
public:
    struct texts {
        std::string path;
        std::string line;
    };
    explicit row_texts(const std::string& dir) : dir_(dir) {}
    const texts& of(const rec_entry& rec)
    {
        if (&rec == row_)
            return *last_;
        key_.assign(rec.type);
        key_ += '\0';
        key_ += rec.len;
        auto [it, added] = formats_.try_emplace(key_);
        if (added) {
            property_path_into(it->second.path, dir_, rec);
            it->second.line = property_line(rec);
        }
        row_ = &rec;
        last_ = &it->second;
        return *last_;
    }

private:
    const std::string& dir_;
    std::string key_;
    std::unordered_map<std::string, texts> formats_;
    const rec_entry* row_ = nullptr;
    const texts* last_ = nullptr;
};

// Each entry a row names takes the path of its file, of the last row of
// its name whose path fits. A path too long for a file is left to the
// writing of the files, which ends the run there.
void make_property_lines(const dataset_index& index, const std::vector<rec_entry>& table)
{
    const std::string& dir = *h_recordproperty_path;
    // An entry ends with the path of the last row of its name whose path
    // fits: the entries take their paths in pieces of the map at once.
    const auto lines_of = [&](std::size_t, auto matches, auto&& visit) {
        std::string path;
        index.for_each_match(matches, [&](auto name_rows, std::uint32_t entry, std::uint32_t) {
            for (auto r = name_rows.rbegin(); r != name_rows.rend(); ++r) {
                property_path_into(path, dir, table[*r]);
                if (path.size() >= path_limit)
                    continue;
                std::string_view values[FIELD_COUNT] = {};
                values[FIELD_RECPROPERTY] = path;
                visit(filemap_list[entry], values);
                return;
            }
        });
    };
    make_new_lines(index, lines_of);
}

// Records the path of each pair's record-property file in its entry;
// refuses to run without the -R directory.
long orv_update_filemap_recordproperty(const table_action<rec_entry>& action, loaded_table<rec_entry>& table)
{
    if (!h_recordproperty_path || h_recordproperty_path->empty()) {
        ORV_TRACE("orv_update_filemap_recordproperty no -R directory");
        orv_report(125);
        print_Usage(__LINE__, nullptr, hprint_help != 0);
        end_run(2);
    }
    const dataset_index& index = index_of(action, table);
    make_property_lines(index, table.rows);
    return static_cast<long>(index.pairs());
}

// Writes the record-property file of each pair, in pair order, and syncs
// them; a path too long or a file that cannot be written ends the run at
// that pair, one that cannot be synced at the end. They take their names
// when the run has its result (orv_place_property_files).
void write_property_files(const table_action<rec_entry>& action, loaded_table<rec_entry>& table)
{
    property_files& files = new_property_files(*h_recordproperty_path, h_fileinput);
    row_texts texts(*h_recordproperty_path);
    // A pair's entry has the name of its row.
    index_of(action, table).for_each_pair_of_rows(table.rows, [&](const rec_entry& rec) {
        const row_texts::texts& made = texts.of(rec);
        const std::string& path = made.path;
        ORV_TRACE("orv_update_filemap_recordproperty %.*s: %s", static_cast<int>(rec.dsname.size()),
                  rec.dsname.data(), path.c_str());
        if (path.size() >= path_limit)
            orv_abort(126, path.c_str(), static_cast<int>(path_limit));
        files.write(path, made.line, rec.dsname);
    });
    files.sync();
}

std::string_view rec_dsname(const rec_entry& rec)
{
    return rec.dsname;
}

}  // namespace

const table_action<rec_entry> rec_table_action = {
    .load_step = "orv_load_recdescriptor_file",
    .compare_step = "orv_compare_filemap_and_rec",
    .update_step = "orv_update_filemap_recordproperty",
    .table_file = &h_recdescriptor_in,
    .open_message = 117,
    .text_alloc_message = 118,
    .row_site = {118, static_cast<long>(sizeof(rec_entry))},
    .parse = parse_rec_rows,
    .dsname_of = rec_dsname,
    .index_alloc_message = 0,
    .compare_stop = 129,
    .compare_names_table_first = true,
    .update = orv_update_filemap_recordproperty,
    .update_stop = 128,
    .update_none_note = "no matching entry",
    .update_count_note = "entries",
    .write_files = write_property_files,
};
