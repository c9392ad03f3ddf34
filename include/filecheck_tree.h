// The path tree of the integrity check as its two halves share it: built,
// with its conflict warnings, in filecheck_tree.cc, and walked into the
// directory and file lists in filecheck_lists.cc; and the hash of its names.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "filecheck.h"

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

// The hash of names and path names. It goes over a text eight bytes at a
// time from its start, so that one pass over a path gives the hashes of all
// its leading parts: hash_word for each whole word, hash_end for a part.
inline constexpr std::uint64_t hash_mix = 0x9e3779b97f4a7c15ull;

inline std::uint64_t hash_word(std::uint64_t h, const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    h = (h ^ w) * hash_mix;
    return h ^ (h >> 29);
}

// The hash of the first `length` bytes at p, whose whole words went into h.
// The last bytes are read as two overlapping words, without a call or a
// byte past them.
inline std::uint64_t hash_end(std::uint64_t h, const char* p, std::size_t length)
{
    const char* tail = p + length / 8 * 8;
    const std::size_t n = length % 8;
    std::uint64_t w = 0;
    if (n >= 4) {
        std::uint32_t low, high;
        std::memcpy(&low, tail, sizeof low);
        std::memcpy(&high, tail + n - 4, sizeof high);
        w = low | static_cast<std::uint64_t>(high) << 32;
    } else if (n > 0) {
        w = static_cast<unsigned char>(tail[0]) | static_cast<unsigned char>(tail[n / 2]) << 8 |
            static_cast<unsigned char>(tail[n - 1]) << 16;
    }
    h = (h ^ w ^ (static_cast<std::uint64_t>(length) << 48)) * hash_mix;
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    return h ^ (h >> 32);
}

inline std::uint64_t text_hash(std::string_view text)
{
    std::uint64_t h = hash_mix;
    for (std::size_t i = 0; i + 8 <= text.size(); i += 8)
        h = hash_word(h, text.data() + i);
    return hash_end(h, text.data(), text.size());
}

}  // namespace tree_parts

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
