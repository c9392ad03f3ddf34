// The VSAM actions (-V, -v): the FCT-macro and CEDA readers and the update
// that makes the named entries VSAM entries.
#include "vsam.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "options.h"
#include "table_file.h"

namespace {

constexpr std::size_t npos = std::string_view::npos;

// A ";" in a file name would end the path name's field early in the written
// map; the text quotes the operand.
void refuse_file_name(diagnostics& log, int lineno, std::string_view text)
{
    READER_TRACE(log, lineno, "refuse_file_name line %d: file name holds a ;", lineno);
    log.fatal(47, lineno, diagnostic::value_text, lineno, std::string(text));
}

}  // namespace

namespace {

// What the FCT reader needs of a line that names the macro or starts with
// an operand it reads, found for all lines at once; the lines then go
// through the reader one after another.
struct fct_line {
    std::string_view line;
    std::string_view text;   // from its first non-blank
    std::string_view value;  // of its operand
    int number;
    bool macro;
    enum : std::uint8_t { no_operand, dataset, dsname } operand;
};

void lex_fct_line(std::string_view line, int number, std::vector<fct_line>& out)
{
    const bool macro = line.find("DFHFCT") != npos;
    std::string_view text = line.substr(std::min(line.find_first_not_of(' '), line.size()));
    const bool operand = text.starts_with("DATASET=") || text.starts_with("DSNAME=");
    if (!macro && !operand)
        return;
    fct_line l{line, text, {}, number, macro, fct_line::no_operand};
    if (operand) {
        l.operand = line.find("DATASET=") != npos ? fct_line::dataset : fct_line::dsname;
        std::string_view value = line.substr(line.find('=') + 1);
        l.value = value.substr(0, std::min(find_first_in<'\n', '\t', ',', ' ', '\r'>(value), value.size()));
    }
    out.push_back(l);
}

void parse_fct_table(std::string_view data, std::vector<vsam_entry>& list, diagnostics& log, alloc_site& site)
{
    enum { ORV_FALSE, DATASET, DSNAME } VSAM_ENT_NAME = ORV_FALSE;
    bool in_macro = false;
    vsam_entry unlisted;          // the current entry until its DSNAME= is read
    std::size_t listed_at = npos;  // then its place in the table
    auto current = [&]() -> vsam_entry& { return listed_at == npos ? unlisted : list[listed_at]; };

    auto read = [&](const fct_line& l) {
        const std::string_view line = l.line;
        const int lineno = l.number;
        if (l.macro) {
            const std::string label(line.substr(0, line.find(' ')));
            READER_TRACE(log, lineno, "orv_load_vsamfile line %d: macro %s", lineno, label.c_str());
            // Macros before the first complete definition, such as the
            // table's opening one, carry no file and are not tested.
            if (!list.empty()) {
                const vsam_entry& previous = current();
                if (VSAM_ENT_NAME == ORV_FALSE)
                    return log.fatal(57, lineno, diagnostic::text_only, 0, label);
                if (previous.file.empty())
                    return log.fatal(55, lineno, diagnostic::text_only, 0, label);
                if (previous.dsname.empty())
                    return log.fatal(56, lineno, diagnostic::text_only, 0, label);
            }
            VSAM_ENT_NAME = ORV_FALSE;
            site = {58, static_cast<long>(sizeof(vsam_entry))};
            unlisted = vsam_entry{};
            listed_at = npos;
            in_macro = true;
        }

        if (l.operand == fct_line::no_operand)
            return;
        if (!in_macro) {
            READER_TRACE(log, lineno, "orv_load_vsamfile line %d: operand before the first macro ignored", lineno);
            return;
        }
        const bool is_dataset = l.operand == fct_line::dataset;
        VSAM_ENT_NAME = is_dataset ? DATASET : DSNAME;
        const std::string_view value = l.value;

        if (is_dataset) {
            if (value.empty())
                return log.fatal(60, lineno, diagnostic::value_only, lineno);
            if (value.find(';') != npos) {
                const auto operand_end = static_cast<std::size_t>(value.data() + value.size() - l.text.data());
                return refuse_file_name(log, lineno, l.text.substr(0, operand_end));
            }
            site = {59, static_cast<long>(value.size() + 1)};
            current().file = value;
        } else {
            if (value.empty())
                return log.fatal(62, lineno, diagnostic::value_only, lineno);
            site = {61, static_cast<long>(value.size() + 1)};
            // A second DSNAME= of the macro replaces the first: the entry is
            // listed once.
            current().dsname = value;
            if (listed_at == npos) {
                site = {58, static_cast<long>(sizeof(vsam_entry))};
                list.push_back(std::move(unlisted));
                listed_at = list.size() - 1;
            }
        }
        READER_TRACE(log, lineno, "orv_load_vsamfile line %d: %s %s", lineno, is_dataset ? "DATASET" : "DSNAME",
                     std::string(value).c_str());
    };
    for (const auto& piece : lex_lines_in_pieces<fct_line>(data, lex_fct_line, line_end::kept)) {
        for (const fct_line& l : piece) {
            if (log.stopped())
                return;
            read(l);
        }
    }

    // The last macro is tested by no following macro line; a listed entry
    // without its file cannot be applied to the map.
    if (!log.stopped() && listed_at != npos && list[listed_at].file.empty())
        log.fatal(55, 0, diagnostic::text_only, 0, "");
}

// What the CEDA reader needs of a line that starts with FILE( or DSNAME(,
// found for all lines at once, as for the FCT.
struct ceda_line {
    std::string_view text;  // from its first byte that is no blank, tab or "-"
    std::size_t close;      // of its ")", or npos
    int number;
    bool file;              // FILE(, else DSNAME(
    bool semicolon;         // in the file's name
};

void lex_ceda_line(std::string_view line, int number, std::vector<ceda_line>& out)
{
    std::string_view text = line.substr(std::min(find_first_not_in<' ', '\t', '-'>(line), line.size()));
    if (text.starts_with("FILE(")) {
        const std::size_t close = text.find(')', 5);
        out.push_back({text, close, number, true, close != npos && text.substr(5, close - 5).find(';') != npos});
    } else if (text.starts_with("DSNAME(")) {
        out.push_back({text, text.find(')', 7), number, false, false});
    }
}

void parse_ceda_table(std::string_view data, std::vector<vsam_entry>& list, diagnostics& log, alloc_site& site)
{
    std::string_view pending_file;  // empty: no file pending
    auto read = [&](const ceda_line& l) {
        const std::string_view text = l.text;
        const std::size_t close = l.close;
        const int lineno = l.number;
        if (l.file) {
            if (close == npos)
                return log.fatal(47, lineno, diagnostic::value_text, lineno, std::string(text));
            if (!pending_file.empty())
                return log.fatal(45, lineno, diagnostic::value_text, lineno, std::string(text.substr(0, close)));
            if (l.semicolon)
                return refuse_file_name(log, lineno, text.substr(0, close));
            site = {53, static_cast<long>(close - 5 + 1)};
            pending_file = text.substr(5, close - 5);
            READER_TRACE(log, lineno, "orv_load_vsamcedafile line %d: file %s", lineno,
                         std::string(pending_file).c_str());
        } else {
            if (close == npos)
                return log.fatal(50, lineno, diagnostic::value_text, lineno, std::string(text));
            if (pending_file.empty())
                return log.fatal(48, lineno, diagnostic::value_text, lineno, std::string(text.substr(0, close)));
            std::string_view value = text.substr(7, close - 7);
            if (value.empty()) {
                READER_TRACE(log, lineno, "orv_load_vsamcedafile line %d: empty dataset name, file %s dropped",
                             lineno, std::string(pending_file).c_str());
                pending_file = {};
                return;
            }
            site = {51, static_cast<long>(sizeof(vsam_entry))};
            list.emplace_back();
            site = {52, static_cast<long>(value.size() + 1)};
            list.back().dsname = value;
            site = {53, static_cast<long>(pending_file.size() + 1)};
            list.back().file = pending_file;
            pending_file = {};
            READER_TRACE(log, lineno, "orv_load_vsamcedafile line %d: dataset %s", lineno,
                         std::string(list.back().dsname).c_str());
        }
    };
    for (const auto& piece : lex_lines_in_pieces<ceda_line>(data, lex_ceda_line, line_end::kept)) {
        for (const ceda_line& l : piece) {
            if (log.stopped())
                return;
            read(l);
        }
    }
}

// Makes each entry the table names a VSAM entry with the table's file.
long orv_update_filemap_for_vsam(const table_action<vsam_entry>& action, loaded_table<vsam_entry>& table)
{
    // A pair's change does not depend on the entry, so an entry ends with
    // the file of the last row of its name, and the run ends at the first
    // pair whose file is too long before any change matters: the entries
    // take their lines in pieces of the map at once. The pieces count the
    // pairs and find the first row (in table order) of a pair whose file is
    // too long, which then ends the run as it would have before any change.
    const dataset_index& index = index_of(action, table);
    const auto& rows = table.rows;
    const std::size_t limit = field_limit[FIELD_PATHNAME];
    const std::size_t pieces = new_line_pieces(index);
    std::vector<long> pairs(pieces, 0);
    std::vector<std::size_t> first_too_long(pieces, SIZE_MAX);
    const auto no_storage =
        try_new_lines(index, [&](std::size_t k, auto matches, auto&& visit) {
            index.for_each_match(matches, [&](auto name_rows, std::uint32_t entry, std::uint32_t) {
                pairs[k] += static_cast<long>(name_rows.size());
                for (std::uint32_t j : name_rows)
                    if (rows[j].file.size() > limit)
                        first_too_long[k] = std::min<std::size_t>(first_too_long[k], j);
                if (rows[name_rows.back()].file.size() > limit)
                    return;
                std::string_view values[FIELD_COUNT] = {};
                values[FIELD_TYPE] = "VS";
                values[FIELD_PATHNAME] = rows[name_rows.back()].file;
                values[FIELD_GDGNUM] = "0";
                visit(filemap_list[entry], values);
            });
        });
    if (const std::size_t j = *std::min_element(first_too_long.begin(), first_too_long.end()); j != SIZE_MAX)
        orv_abort(95, std::string(rows[j].file).c_str(), static_cast<int>(limit));
    if (no_storage)
        report_alloc_site(*no_storage);
    long all = 0;
    for (long n : pairs)
        all += n;
    return all;
}

std::string_view vsam_dsname(const vsam_entry& v)
{
    return v.dsname;
}

// -V and -v differ only in their reader and its messages.
constexpr table_action<vsam_entry> vsam_action(const char* load_step, int open_message, int alloc_message,
                                               decltype(table_action<vsam_entry>::parse) parse)
{
    return {
        .load_step = load_step,
        .compare_step = "orv_compare_filemap_and_vsam",
        .update_step = "orv_update_filemap_for_vsam",
        .table_file = &h_vsamfile_in,
        .open_message = open_message,
        .text_alloc_message = alloc_message,
        .row_site = {alloc_message, static_cast<long>(sizeof(vsam_entry))},
        .parse = parse,
        .dsname_of = vsam_dsname,
        .index_alloc_message = 24,
        .compare_stop = 64,
        .compare_names_table_first = false,
        .update = orv_update_filemap_for_vsam,
        .update_stop = 63,
        .update_none_note = "no matching entry",
        .update_count_note = "changes",
        .write_files = nullptr,
    };
}

}  // namespace

const table_action<vsam_entry> fct_table_action = vsam_action("orv_load_vsamfile", 54, 58, parse_fct_table);
const table_action<vsam_entry> ceda_table_action = vsam_action("orv_load_vsamcedafile", 44, 51, parse_ceda_table);
