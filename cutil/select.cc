#include "select.h"

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "byte_scan.h"
#include "console.h"
#include "filemap.h"
#include "options.h"
#include "parallel.h"

namespace {

// Whether `text` holds `part`. The places where part's first and last bytes
// both stand are found a block of places at a time, the last block taken
// back so that it ends with the text, and only those places are compared.
bool holds(std::string_view text, std::string_view part)
{
    const std::size_t n = part.size();
    if (n == 0)
        return true;
    if (n > text.size())
        return false;
    const char* const p = text.data();
    const std::size_t places = text.size() - n + 1;
    const auto at = [&](std::size_t i) { return std::memcmp(p + i, part.data(), n) == 0; };
    if (places < block_bytes) {
        for (std::size_t i = 0; i < places; ++i) {
            if (p[i] == part[0] && at(i))
                return true;
        }
        return false;
    }
    // A text of a window or less: its places in one go. Every text of an
    // entry may be read a window past its start.
    if (text.size() <= window_bytes) {
        const std::uint64_t in_text = places >= window_bytes ? ~std::uint64_t(0) : (std::uint64_t(1) << places) - 1;
        std::uint64_t hits = window_hits_of(p, part[0]) & window_hits_of(p + n - 1, part[n - 1]) & in_text;
        for (; hits != 0; hits &= hits - 1) {
            if (at(static_cast<std::size_t>(std::countr_zero(hits))))
                return true;
        }
        return false;
    }
    const std::size_t last_block = places - block_bytes;
    for (std::size_t i = 0;; i += block_bytes) {
        if (i > last_block)
            i = last_block;
        std::uint32_t hits = block_hits_of(p + i, part[0]) & block_hits_of(p + i + n - 1, part[n - 1]);
        for (; hits != 0; hits &= hits - 1) {
            if (at(i + static_cast<std::size_t>(std::countr_zero(hits))))
                return true;
        }
        if (i == last_block)
            return false;
    }
}

}  // namespace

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
    if (h_filter_CATALOG && !holds(entry.catalog(), *h_filter_CATALOG))
        return false;
    if (h_filter_DATASET && !holds(entry.dataset(), *h_filter_DATASET))
        return false;
    if (h_filter_FILENAME && !holds(entry.pathname(), *h_filter_FILENAME))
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
            text[k].clear();
            for (std::size_t e = begin; e < end; ++e) {
                filemap_entry& entry = filemap_list[e];
                if (take(entry))
                    put(text[k], entry);
            }
        });
        for (std::size_t k = 0; k < count; ++k) {
            out_write(text[k]);
            found = found || !text[k].empty();
        }
    }
    return found;
}

// The listing line of an entry as print_entry_line prints it, with its
// trace.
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
    ORV_TRACE("print_entry_line begin, dataset %.*s", static_cast<int>(entry.dataset().size()),
              entry.dataset().data());
    static std::string line;
    line.clear();
    put_entry_line(line, entry);
    out_write(line);
    ORV_TRACE("print_entry_line return OK");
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
