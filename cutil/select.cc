// The entry filter, the listing lines, the reports' headers, the listings
// and erasing.
#include "select.h"

#include <string>
#include <vector>

#include "console.h"
#include "filemap.h"
#include "options.h"
#include "parallel.h"

bool entry_matches_filter(const filemap_entry& entry)
{
    if (!h_filter_TYPE) {
        if (entry.is_library())
            return false;
    } else {
        const std::string& t = *h_filter_TYPE;
        if (t == "FS") {
            if (entry.type().find("FS") == std::string_view::npos || entry.is_library() ||
                leading_integer(entry.gdgnum()) > 0)
                return false;
        } else if (t == "VS") {
            if (entry.type().find("VS") == std::string_view::npos)
                return false;
        } else if (t == "GDG") {
            if (leading_integer(entry.gdgnum()) == 0)
                return false;
        } else if (!entry.is_library()) {
            return false;
        }
    }
    if (h_filter_CATALOG && entry.catalog().find(*h_filter_CATALOG) == std::string_view::npos)
        return false;
    if (h_filter_DATASET && entry.dataset().find(*h_filter_DATASET) == std::string_view::npos)
        return false;
    if (h_filter_FILENAME && entry.pathname().find(*h_filter_FILENAME) == std::string_view::npos)
        return false;
    if (h_filter_GDG && entry.gdgnum() != *h_filter_GDG)
        return false;
    return true;
}

void printline()
{
    ORV_TRACE("printline begin");
    out_write("-------------------------------------------------------------------------------\n");
    ORV_TRACE("printline return OK");
}

namespace {

void print_header(int first, int second)
{
    out_write(format_text(nonum_text(first)));
    out_write(format_text(nonum_text(second)));
    printline();
}

void put_padded(std::string& out, std::string_view text, std::size_t width)
{
    out += text;
    if (text.size() < width)
        out.append(width - text.size(), ' ');
}

// "%-48.45s": the dataset cut to 45 characters, filled to 48.
void put_dataset_column(std::string& out, std::string_view dataset)
{
    put_padded(out, dataset.substr(0, 45), 48);
}

// The listing line of an entry.
void put_entry_line(std::string& out, const filemap_entry& entry)
{
    put_dataset_column(out, entry.dataset());
    if (entry.gdgnum() != "0") {
        put_padded(out, entry.catalog(), 11);
        out += "GDG   ";
        out += entry.pathname();
        out += " [";
        out += entry.gdgnum();
        out += "]\n";
    } else if (!entry.is_library()) {
        put_padded(out, entry.catalog(), 11);
        put_padded(out, entry.type(), 3);
        out += "   ";
        out += entry.pathname();
        out += '\n';
    } else {
        put_padded(out, " ", 11);
        out += "LIB   ";
        out += entry.pathname();
        out += '\n';
    }
}

// The line of the dataset and GDG listing.
void put_dataset_gdg_line(std::string& out, const filemap_entry& entry)
{
    put_dataset_column(out, entry.dataset());
    out += "        ";
    out += entry.gdgnum() == "0" ? std::string_view("n/a") : entry.gdgnum();
    out += '\n';
}

// Entries listed a batch at a time, so that their lines take little room.
constexpr std::size_t batch_entries = std::size_t(1) << 17;

// Appends put's line for each entry that `take` selects, in list order, to
// standard output, and returns whether there was one. `take` may mark the
// entry it selects. Each batch of the list is selected and its lines made
// in pieces, then written in order.
template <class Take, class Put>
bool list_entries(Take take, Put put)
{
    bool found = false;
    const std::size_t size = filemap_list.size();
    std::vector<std::string> text;
    for (std::size_t from = 0; from < size; from += batch_entries) {
        const std::size_t to = std::min(size, from + batch_entries);
        const std::size_t count = pieces_for(work_kind::entries, to - from);
        text.resize(count);
        run_pieces(count, [&](std::size_t k) {
            const auto [begin, end] = piece_of(from, to, count, k);
            // Made in a string of the piece's own and put in its place at
            // the end: the strings side by side share cache lines, which
            // the threads would take from each other at every line.
            std::string out = std::move(text[k]);
            out.clear();
            for (std::size_t e = begin; e < end; ++e) {
                filemap_entry& entry = filemap_list[e];
                if (take(entry))
                    put(out, entry);
            }
            text[k] = std::move(out);
        });
        for (std::size_t k = 0; k < count; ++k) {
            out_write(text[k]);
            found = found || !text[k].empty();
        }
    }
    return found;
}

// The listing line of an entry, with the trace of print_entry_line.
void put_traced_entry_line(std::string& out, const filemap_entry& entry)
{
    ORV_TRACE_INTO(out, "print_entry_line begin, dataset %.*s", static_cast<int>(entry.dataset().size()),
                   entry.dataset().data());
    put_entry_line(out, entry);
    ORV_TRACE_INTO(out, "print_entry_line return OK");
}

}  // namespace

void print_search_header()
{
    ORV_TRACE("print_search_header begin");
    out_char('\n');
    print_header(3, 4);
    ORV_TRACE("print_search_header return OK");
}

void print_change_header()
{
    ORV_TRACE("print_change_header begin");
    out_char('\n');
    print_header(7, 8);
    ORV_TRACE("print_change_header return OK");
}

void print_dataset_gdg_header()
{
    ORV_TRACE("print_dataset_gdg_header begin");
    out_char('\n');
    print_header(5, 6);
    ORV_TRACE("print_dataset_gdg_header return OK");
}

void print_entry_line(const filemap_entry& entry)
{
    static std::string line;
    line.clear();
    put_traced_entry_line(line, entry);
    out_write(line);
}

void orv_search_filemap()
{
    ORV_TRACE("orv_search_filemap begin");
    print_search_header();
    const bool found = list_entries(entry_matches_filter, put_traced_entry_line);
    printline();
    if (!found) {
        ORV_TRACE("orv_search_filemap no matching entry");
        orv_stop(130, h_fileinput.c_str());
    }
    ORV_TRACE("orv_search_filemap return OK");
}

void orv_print_changes()
{
    ORV_TRACE("orv_print_changes begin");
    print_change_header();
    const bool found = list_entries([](const filemap_entry& entry) { return entry.changed != 0; },
                                    put_traced_entry_line);
    printline();
    if (!found) {
        if (!h_modify_TYPE && !h_modify_CATALOG && !h_modify_DATASET && !h_modify_FILENAME && !h_modify_GDG)
            orv_abort(134);
        orv_stop(135, h_fileinput.c_str());
    }
    ORV_TRACE("orv_print_changes return OK");
}

void orv_print_dataset_gdg()
{
    ORV_TRACE("orv_print_dataset_gdg begin");
    print_dataset_gdg_header();
    const bool found = list_entries(entry_matches_filter, put_dataset_gdg_line);
    printline();
    if (!found)
        orv_stop(151, h_fileinput.c_str());
    ORV_TRACE("orv_print_dataset_gdg return OK");
}

void orv_delete_filemap_entry()
{
    ORV_TRACE("orv_delete_filemap_entry begin");
    print_header(131, 132);
    auto take = [](filemap_entry& entry) {
        if (!entry_matches_filter(entry))
            return false;
        entry.deleted = 1;
        return true;
    };
    const bool found = list_entries(take, put_traced_entry_line);
    printline();
    if (!found)
        orv_stop(133, h_fileinput.c_str());
    ORV_TRACE("orv_delete_filemap_entry return OK");
}
