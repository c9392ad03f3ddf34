// The steps of the actions, in the units that implement them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dataset_index.h"
#include "filemap.h"

// Selection, listings and erase.
bool entry_matches_filter(const filemap_entry& entry);
void printline();
void print_search_header();
void print_change_header();
void print_dataset_gdg_header();
void print_entry_line(const filemap_entry& entry);
void orv_search_filemap();
void orv_print_changes();
void orv_print_dataset_gdg();
void orv_delete_filemap_entry();

// Change engine.
void orv_update_filemap();

// Table-driven updates.
// One file definition of the VSAM table: the name the transaction system
// knows the file by, and the dataset name the map uses.
struct vsam_entry {
    std::string file;
    std::string dsname;
};
// The VSAM table, in the order of the table file.
extern std::vector<vsam_entry> vsam_list;
void orv_load_vsamfile();
void orv_load_vsamcedafile();
void orv_compare_filemap_and_vsam();
void orv_update_filemap_for_vsam();
void orv_load_gdgfile();
void orv_compare_filemap_and_gdg();
void orv_update_filemap_for_gdg();
void orv_load_recdescriptor_file();
void orv_compare_filemap_and_rec();
void orv_update_filemap_recordproperty();
// Each forgets its table and the index made from it, so that one process can
// run its action again on another table and map (the fuzz targets do).
void orv_reset_vsam_table();
void orv_reset_gdg_table();
void orv_reset_rec_table();

// Integrity check.
struct path_entry;
extern path_entry hroot;
void orv_create_pathnames();
void orv_file_check_print_dirs(const char* previousdir, path_entry* curr_path_entry, int mode);

// The readings of the tables, for the map's load to take beside the map.
// The VSAM one reads the table of the action: -V or -v.
extern const table_reading vsam_table_reading;
extern const table_reading gdg_table_reading;
extern const table_reading rec_table_reading;
// The VSAM table readers on their own: the table's text into entries and
// the diagnostics of its lines.
void parse_fct_table(std::string_view text, std::vector<vsam_entry>& list, reader_log& log, storage_site& site);
void parse_ceda_table(std::string_view text, std::vector<vsam_entry>& list, reader_log& log, storage_site& site);

// The comparison listing of a table-driven action: the search header, every
// map entry that a table entry names (in the order of for_each_pair), and the
// closing rule. True when an entry was listed.
template <class Table>
bool print_table_matches(const dataset_index& index, const Table& table)
{
    print_search_header();
    bool found = false;
    index.for_each_pair(table, [&](const auto&, const filemap_entry& entry) {
        print_entry_line(entry);
        found = true;
    });
    printline();
    return found;
}
