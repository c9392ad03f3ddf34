#include "select.h"

#include <string>

#include "console.h"
#include "filemap.h"
#include "options.h"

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

// "%-48.45s": the dataset cut to 45 characters, filled to 48.
void print_dataset_column(std::string_view dataset)
{
    out_pad(dataset.substr(0, 45), 48);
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
    print_dataset_column(entry.dataset());
    if (entry.gdgnum() != "0") {
        out_pad(entry.catalog(), 11);
        out_write("GDG   ");
        out_write(entry.pathname());
        out_write(" [");
        out_write(entry.gdgnum());
        out_write("]\n");
    } else if (!entry.is_library()) {
        out_pad(entry.catalog(), 11);
        out_pad(entry.type(), 3);
        out_write("   ");
        out_write(entry.pathname());
        out_char('\n');
    } else {
        out_pad(" ", 11);
        out_write("LIB   ");
        out_write(entry.pathname());
        out_char('\n');
    }
    ORV_TRACE("print_entry_line return OK");
}

void orv_search_filemap()
{
    ORV_TRACE("orv_search_filemap begin");
    print_search_header();
    bool found = false;
    for (const auto& entry : filemap_list) {
        if (entry_matches_filter(entry)) {
            print_entry_line(entry);
            found = true;
        }
    }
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
    bool found = false;
    for (const auto& entry : filemap_list) {
        if (entry.changed) {
            print_entry_line(entry);
            found = true;
        }
    }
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
    bool found = false;
    for (const auto& entry : filemap_list) {
        if (!entry_matches_filter(entry))
            continue;
        print_dataset_column(entry.dataset());
        out_write("        ");
        out_write(entry.gdgnum() == "0" ? std::string_view("n/a") : entry.gdgnum());
        out_char('\n');
        found = true;
    }
    printline();
    if (!found)
        orv_stop(151, h_fileinput.c_str());
    ORV_TRACE("orv_print_dataset_gdg return OK");
}

void orv_delete_filemap_entry()
{
    ORV_TRACE("orv_delete_filemap_entry begin");
    print_header(131, 132);
    bool found = false;
    for (auto& entry : filemap_list) {
        if (entry_matches_filter(entry)) {
            entry.deleted = 1;
            found = true;
            print_entry_line(entry);
        }
    }
    printline();
    if (!found)
        orv_stop(133, h_fileinput.c_str());
    ORV_TRACE("orv_delete_filemap_entry return OK");
}
