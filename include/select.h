// Selection, listings and erase: the entry filter of the FILTER steps, the
// listing line and report headers, the listings, the change report and
// erasing.
#pragma once

#include "filemap_entry.h"

// The one selection predicate of FILTER.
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
