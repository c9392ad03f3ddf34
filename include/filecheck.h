// The integrity check: the tree of the mapped path names with its conflict
// warnings, and the directory and file lists.
#pragma once

struct path_entry;
// The root of the tree: the lists start here.
extern path_entry hroot;
void orv_create_pathnames();
// Mode 2 lists the directories, 1 the files.
void orv_file_check_print_dirs(const char* previousdir, path_entry* curr_path_entry, int mode);
