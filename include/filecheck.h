// The integrity check: the tree of the mapped path names with its conflict
// warnings, and the directory and file lists.
#pragma once

#include <memory>

// Where the lists are asked to start: the root, the only node they are
// ever asked for. They walk the tree itself, so it holds nothing.
struct path_entry {};

struct path_tree;

// What FILE_CHECK keeps from building the tree to printing its lists. Its
// step owns one; nothing of it outlives the run.
struct file_check {
    file_check();
    ~file_check();
    // The root of the tree: the lists start here.
    path_entry hroot;
    std::unique_ptr<path_tree> tree;  // made by orv_create_pathnames
};

void orv_create_pathnames(file_check& check);
// The two lists, by the numbers their trace shows.
enum list_mode { LIST_FILES = 1, LIST_DIRECTORIES = 2 };
void orv_file_check_print_dirs(file_check& check, const char* previousdir, path_entry* curr_path_entry,
                               list_mode mode);
