// The steps of the actions, in the units that implement them.
#pragma once

#include <cstdint>
#include <string>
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

// Integrity check.
struct path_entry;
extern path_entry hroot;
void orv_create_pathnames();
void orv_file_check_print_dirs(const char* previousdir, path_entry* curr_path_entry, int mode);
