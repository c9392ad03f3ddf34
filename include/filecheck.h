// The integrity check: the tree of the mapped path names with its conflict
// warnings, and the directory and file lists.
#pragma once

#include <memory>

// A node of the tree as the lists are asked for it.
struct path_entry {
    static constexpr int DIR = 0;
    static constexpr int FILE = 1;
    int type = DIR;
};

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
// Mode 2 lists the directories, 1 the files.
void orv_file_check_print_dirs(file_check& check, const char* previousdir, path_entry* curr_path_entry, int mode);
