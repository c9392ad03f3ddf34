// The path tree of the integrity check as its parts share it: built in
// filecheck_tree.cc, its conflicts found by the rules of
// filecheck_conflicts.cc and reported by filecheck_warnings.cc, and walked
// into the directory and file lists in filecheck_lists.cc.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "filecheck.h"
#include "filemap_entry.h"
#include "text_index.h"

namespace tree_parts {

constexpr std::uint32_t none = 0xffffffffu;
// A child in the children lists: a directory node, or the entry whose file
// (or library directory) it is.
constexpr std::uint32_t dir_child = 0x80000000u;
constexpr std::uint32_t library_child = 0x40000000u;
constexpr std::uint32_t child_number = 0x3fffffffu;

// A directory of the tree. Number 0 is the root.
struct dir_node {
    const char* text;          // its path, a leading part of a mapped name
    std::uint32_t first;       // the first entry below it
    std::uint32_t parent;
    std::uint32_t first_file;  // the first entry mapped to its very path, or none
    std::uint16_t length;

    std::string_view path() const { return std::string_view(text, length); }
    std::uint32_t first_reached() const { return std::min(first, first_file); }
};

// A warning block, by the entry whose turn writes it.
struct warning {
    std::uint32_t entry;
    std::uint32_t order;  // among the entry's blocks: the component's length; last the final component
    std::uint32_t found;  // the entry of the node met
    int number;
    std::string_view component;
};

struct dir_layout {
    std::uint32_t child_begin;
    std::uint32_t child_count;
    // Its subdirectories, in their order: subdir_places[subdir_begin, + subdir_count).
    std::uint32_t subdir_begin;
    std::uint32_t subdir_count;
};

struct subdir_place {
    std::uint32_t at;  // in children
    std::uint32_t dir;
};

// A run of children of one directory between its subdirectories: the
// lists are the leaves of the tree in the order of the walk, as such runs.
struct leaf_run {
    std::uint32_t dir;
    std::uint32_t begin;  // in children
    std::uint32_t end;
};

}  // namespace tree_parts

// The name hash of a child, with room for the library bit below it.
inline std::uint32_t name_key(std::string_view name)
{
    return static_cast<std::uint32_t>(text_hash(name)) << 1;
}

inline std::string_view last_component(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A VSAM entry maps no file of the tree.
inline bool in_tree(const filemap_entry& entry)
{
    return entry.type() != "VS";
}

// The tree, from building it to printing its lists.
struct path_tree {
    std::vector<tree_parts::dir_node> dirs;
    // The children of every directory, each run in the reverse order of the
    // nodes' first occurrence, stand at [child_begin, + child_count) of the
    // directory's layout.
    std::vector<std::uint32_t> children;
    std::vector<tree_parts::dir_layout> layout;
    std::vector<tree_parts::subdir_place> subdir_places;
    // In the order they are written.
    std::vector<tree_parts::warning> warnings;
    // Made for the first list, kept for the second.
    std::vector<tree_parts::leaf_run> runs;
    bool runs_made = false;
    // The last directory line written, which the next list piece leaves out
    // if it starts with it.
    std::string_view previous_dir_printed;
};

// Builds the tree of the map's entries, in pieces.
void build_path_tree(path_tree& tree);
