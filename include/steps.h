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

// The map entries named by a table, for matching the table against the map
// in time linear in both: the table's names are indexed (a table is small
// beside a map, so its index stays in cache), the map is walked once, and the
// entries of one name are found in map order.
class dataset_index {
public:
    // Indexes the names and finds the map entries whose current dataset name
    // is one of them.
    void build(const std::vector<std::string_view>& names);
    // Calls f for each map entry whose dataset name is `name`, one of the
    // names given to build, in map order.
    template <class F>
    void for_each(std::string_view name, F&& f) const
    {
        if (slots_.empty())
            return;
        const slot& s = slots_[find(name, hash(name))];
        if (s.name == none)
            return;
        for (std::uint32_t i = first_[s.name]; i != none; i = next_[i])
            f(filemap_list[i]);
    }

private:
    static constexpr std::uint32_t none = UINT32_MAX;
    struct slot {
        std::uint32_t hash = 0;
        std::uint32_t name = none;  // number of the name, or none: free
    };
    static std::uint32_t hash(std::string_view name);
    std::size_t find(std::string_view name, std::uint32_t h) const;
    std::vector<std::string_view> names_;  // the distinct names
    std::vector<slot> slots_;              // open addressing over names_
    std::vector<std::uint32_t> first_;     // per name: its first map entry
    std::vector<std::uint32_t> last_;      // per name: its last map entry
    std::vector<std::uint32_t> next_;      // per map entry: the next of its name
    std::size_t mask_ = 0;
};
