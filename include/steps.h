// The steps of the actions, in the units that implement them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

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

// Integrity check.
struct path_entry;
extern path_entry hroot;
void orv_create_pathnames();
void orv_file_check_print_dirs(const char* previousdir, path_entry* curr_path_entry, int mode);

// The map entries by dataset name, for matching a table against the map in
// time linear in both: map entries of one name are found in map order.
class dataset_index {
public:
    void build();  // indexes filemap_list by the entries' current dataset names
    template <class F>
    void for_each(std::string_view name, F&& f) const
    {
        if (slots_.empty())
            return;
        std::uint32_t i = slots_[find(name)];
        for (; i != none; i = next_[i])
            f(filemap_list[i]);
    }

private:
    static constexpr std::uint32_t none = UINT32_MAX;
    std::size_t find(std::string_view name) const;
    std::vector<std::uint32_t> slots_;  // first entry of each name, open addressing
    std::vector<std::uint32_t> next_;   // next entry of the same name
    std::size_t mask_ = 0;
};
