// The path tree of the integrity check: its directories found, then its
// children laid out (filecheck_conflicts.cc).
//
// A node of the tree is named by the leading part of a path name up to a "/"
// or to its end, so the tree is never built node by node. The directories
// (every leading part that ends before a "/") are found first, in groups by
// the hash of their path, and the groups are joined. Then every directory
// takes its entries and its subdirectories in one group, which gives its
// children, their order and the conflicts below it. What a node looked like
// when an entry reached it follows from the first entries that reached it as
// a file and as a directory, so the warnings come out as the entries would
// have met them one after another. All of this is plain computation on the
// entry list, done in pieces; the run then writes the warnings in their
// order (filecheck_warnings.cc).
#include "filecheck_tree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "filecheck_conflicts.h"
#include "filemap.h"
#include "parallel.h"

using namespace tree_parts;

static_assert(text_index::none == none, "the index and the tree mean the same by none");

namespace {

// The parent of a directory of a group that lies directly under the root.
constexpr std::uint32_t under_root = 0xfffffffeu;

// The directories of one group (by hash), numbered in the order the group
// met them.
struct group_dir {
    const char* text;
    std::uint64_t hash;
    std::uint32_t first;   // the first entry below it that the group met
    std::uint32_t parent;  // number in the group, or under_root
    std::uint32_t merged;  // its number within its part of the joined table
    std::uint16_t length;
};

// The joined table is cut by the top bits of the hash, so that its parts
// are joined at the same time.
constexpr int part_bits = 8;
constexpr std::size_t part_count = std::size_t(1) << part_bits;

std::size_t part_of(std::uint64_t hash)
{
    return static_cast<std::size_t>(hash >> (64 - part_bits));
}

struct group_dirs {
    std::vector<group_dir> dirs;
    text_index index;
    // The numbers by part of the joined table, each part in the order the
    // group met them.
    std::vector<std::uint32_t> by_part;
    std::size_t part_begin[part_count + 1] = {};

    std::string_view text(std::uint32_t i) const { return std::string_view(dirs[i].text, dirs[i].length); }

    std::uint32_t find(std::string_view dir, std::uint64_t hash) const
    {
        return index.find(dir, hash);
    }

    std::uint32_t add(std::string_view dir, std::uint64_t hash, std::uint32_t first)
    {
        const auto number = static_cast<std::uint32_t>(dirs.size());
        dirs.push_back({dir.data(), hash, first, under_root, 0, static_cast<std::uint16_t>(dir.size())});
        index.add(dir, hash, number, [this](auto&& put) {
            for (std::uint32_t i = 0; i < dirs.size(); ++i)
                put(text(i), dirs[i].hash, i);
        });
        return number;
    }

    // The directory `dir` of entry e, which comes after every entry met so far.
    std::uint32_t find_or_add(std::string_view dir, std::uint64_t hash, std::uint32_t e)
    {
        const std::uint32_t known = find(dir, hash);
        return known != none ? known : add(dir, hash, e);
    }

    // The leading parts of directory i as its ancestors, each with the first
    // entry below any of its descendants.
    void add_leading_parts(std::uint32_t i)
    {
        const std::string_view path(dirs[i].text, dirs[i].length);
        const std::uint32_t first = dirs[i].first;
        // The hash state after each whole word, for the leading parts.
        std::uint64_t state[field_limit[FIELD_PATHNAME] / 8 + 2];
        state[0] = hash_mix;
        for (std::size_t w = 0; w < path.size() / 8; ++w)
            state[w + 1] = hash_word(state[w], path.data() + 8 * w);
        std::uint32_t child = i;
        for (std::size_t end = path.size(); end > 0;) {
            const std::size_t slash = path.rfind('/', end - 1);
            if (slash == std::string_view::npos)
                break;
            const std::string_view part = path.substr(0, slash);
            const std::uint64_t h = hash_end(state[slash / 8], path.data(), slash);
            std::uint32_t parent = find(part, h);
            if (parent != none) {
                dirs[child].parent = parent;
                if (dirs[parent].first <= first)
                    return;
                dirs[parent].first = first;
            } else {
                parent = add(part, h, first);
                dirs[child].parent = parent;
            }
            child = parent;
            end = slash;
        }
    }

    void sort_by_part()
    {
        by_part.resize(dirs.size());
        std::size_t count[part_count + 1] = {};
        for (const group_dir& d : dirs)
            ++count[part_of(d.hash) + 1];
        for (std::size_t p = 0; p < part_count; ++p)
            count[p + 1] += count[p];
        std::copy(count, count + part_count + 1, part_begin);
        for (std::uint32_t i = 0; i < dirs.size(); ++i)
            by_part[count[part_of(dirs[i].hash)]++] = i;
    }
};

// The entries of one piece that have a directory, by the group of that
// directory's hash, in map order.
using entries_by_group = std::vector<std::vector<std::uint32_t>>;

// What building the tree keeps beside the tree itself: per entry, its
// directory (a node number; none for an entry outside the tree) and its name
// key with the library bit. The work is done in pieces, each on its own part
// of these arrays.
struct tree_builder {
    explicit tree_builder(path_tree& t) : tree(t) {}
    path_tree& tree;
    std::vector<dir_node>& dirs = tree.dirs;
    std::vector<std::uint32_t>& children = tree.children;
    std::vector<dir_layout>& layout = tree.layout;
    std::vector<subdir_place>& subdir_places = tree.subdir_places;
    std::vector<std::uint32_t> entry_dir;
    std::vector<std::uint32_t> entry_name;
    std::size_t dir_count = 0;  // the root included

    void hash_entries(std::size_t begin, std::size_t end, const std::uint8_t* group_of_part, entries_by_group& out);
    void find_dirs(std::size_t g, const std::vector<entries_by_group>& pieces, group_dirs& found);
    void find_directories(std::size_t pieces);
};

std::uint64_t dir_hash(std::string_view path, std::size_t slash)
{
    return text_hash(path.substr(0, slash));
}

// The name keys of the entries [begin, end), and their directories to
// their groups: group_of_part[p] for part p of the joined table.
void tree_builder::hash_entries(std::size_t begin, std::size_t end, const std::uint8_t* group_of_part,
                              entries_by_group& out)
{
    for (std::size_t e = begin; e < end; ++e) {
        const filemap_entry& entry = filemap_list[e];
        if (!in_tree(entry)) {
            entry_dir[e] = none;
            continue;
        }
        const std::string_view path = entry.pathname();
        const std::size_t slash = path.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        entry_name[e] = name_key(name) | (entry.is_library() ? 1u : 0u);
        entry_dir[e] = 0;
        if (slash != std::string_view::npos)
            out[group_of_part[part_of(dir_hash(path, slash))]].push_back(static_cast<std::uint32_t>(e));
    }
}

// Where an entry's directory stands while the groups of directories are
// apart: the group and its number there, both + 1.
constexpr int group_bits = 26;
// The most groups a reference can name, leaving none free.
constexpr std::size_t most_groups = 32;
std::uint32_t group_ref(std::size_t group, std::uint32_t number)
{
    return static_cast<std::uint32_t>(group << group_bits) | (number + 1);
}

// The directories of group g, from its entries in map order (piece after
// piece), then their leading parts.
void tree_builder::find_dirs(std::size_t g, const std::vector<entries_by_group>& pieces, group_dirs& found)
{
    for (const entries_by_group& piece : pieces) {
        const std::vector<std::uint32_t>& list = piece[g];
        const std::size_t n = list.size();
        // The entries and their lines lie all over the map, the directories
        // all over their table: each step of a lookup is asked for a few
        // entries before the lookup.
        struct pending {
            std::string_view dir;
            std::uint64_t hash;
        };
        constexpr std::size_t line_at = 12;            // entries ahead: its line
        constexpr std::size_t slot_at = 2 * line_at;   // its hash, and its slot
        constexpr std::size_t text_at = slot_at + 6;   // the text of the slot
        constexpr std::size_t taken_at = text_at + 6;  // the lookup
        constexpr std::size_t ring = 16;
        pending soon[ring];
        for (std::size_t k = 0; k < n + taken_at; ++k) {
            if (k < n)
                __builtin_prefetch(&filemap_list[list[k]]);
            if (k >= line_at && k - line_at < n) {
                const char* path = filemap_list[list[k - line_at]].pathname().data();
                __builtin_prefetch(path);
                __builtin_prefetch(path + 63);
            }
            if (k >= slot_at && k - slot_at < n) {
                const std::string_view path = filemap_list[list[k - slot_at]].pathname();
                const std::size_t slash = path.rfind('/');
                pending& p = soon[(k - slot_at) % ring];
                p = {path.substr(0, slash), dir_hash(path, slash)};
                found.index.prefetch_slot(p.hash);
            }
            if (k >= text_at && k - text_at < n)
                found.index.prefetch_text(soon[(k - text_at) % ring].hash);
            if (k >= taken_at) {
                const pending& p = soon[(k - taken_at) % ring];
                const std::uint32_t e = list[k - taken_at];
                entry_dir[e] = group_ref(g, found.find_or_add(p.dir, p.hash, e));
            }
        }
    }
    const auto exact = static_cast<std::uint32_t>(found.dirs.size());
    for (std::uint32_t i = 0; i < exact; ++i)
        found.add_leading_parts(i);
    found.sort_by_part();
}

// One part of the joined table of directories.
struct merged_part {
    struct owner {
        std::uint32_t group;  // a group that met it, and its number there
        std::uint32_t local;
        std::uint32_t first;  // the first entry below it in any group
    };
    std::vector<owner> owners;
    text_index index;
};

// Fills dirs with every directory of the tree, with its parent and the first
// entry below it, and entry_dir with the directory of each entry.
void tree_builder::find_directories(std::size_t pieces)
{
    const std::size_t entries = filemap_list.size();
    const std::size_t groups = std::min(pieces, most_groups);
    std::uint8_t group_of_part[part_count];
    for (std::size_t g = 0; g < groups; ++g) {
        const auto [from, to] = piece_of(0, part_count, groups, g);
        for (std::size_t p = from; p < to; ++p)
            group_of_part[p] = static_cast<std::uint8_t>(g);
    }
    std::vector<entries_by_group> by_group(pieces, entries_by_group(groups));
    run_pieces(pieces, [&](std::size_t j) {
        const auto [from, to] = piece_of(0, entries, pieces, j);
        hash_entries(from, to, group_of_part, by_group[j]);
    });

    // The directories, in groups by their hashes.
    std::vector<group_dirs> found(groups);
    run_pieces(groups, [&](std::size_t g) { find_dirs(g, by_group, found[g]); });
    by_group.clear();
    by_group.shrink_to_fit();
    // Joined, part by part: a directory met by several groups is one
    // directory, with the first entry below it in any of them.
    std::vector<merged_part> merged(part_count);
    auto join = [&](std::size_t p) {
        merged_part& m = merged[p];
        auto each = [&](auto&& put) {
            for (std::uint32_t i = 0; i < m.owners.size(); ++i) {
                const auto& o = m.owners[i];
                put(found[o.group].text(o.local), found[o.group].dirs[o.local].hash, i);
            }
        };
        for (std::uint32_t j = 0; j < groups; ++j) {
            group_dirs& pd = found[j];
            for (std::size_t k = pd.part_begin[p]; k < pd.part_begin[p + 1]; ++k) {
                group_dir& dir = pd.dirs[pd.by_part[k]];
                const std::string_view text(dir.text, dir.length);
                std::uint32_t number = m.index.find(text, dir.hash);
                if (number == none) {
                    number = static_cast<std::uint32_t>(m.owners.size());
                    m.owners.push_back({j, pd.by_part[k], dir.first});
                    m.index.add(text, dir.hash, number, each);
                } else {
                    m.owners[number].first = std::min(m.owners[number].first, dir.first);
                }
                dir.merged = number;
            }
        }
    };
    run_pieces(pieces, [&](std::size_t t) {
        const auto [from, to] = piece_of(0, part_count, pieces, t);
        for (std::size_t p = from; p < to; ++p)
            join(p);
    });
    std::size_t part_base[part_count + 1];
    part_base[0] = 1;
    for (std::size_t p = 0; p < part_count; ++p)
        part_base[p + 1] = part_base[p] + merged[p].owners.size();
    dir_count = part_base[part_count];
    dirs.resize(dir_count);
    dirs[0] = {"", 0, 0, none, 0};
    auto number_of = [&](const group_dirs& pd, std::uint32_t local) -> std::uint32_t {
        if (local == under_root)
            return 0;
        const group_dir& dir = pd.dirs[local];
        return static_cast<std::uint32_t>(part_base[part_of(dir.hash)] + dir.merged);
    };
    // The numbers of each group's directories, in a table small enough for
    // the caches, for the entries.
    std::vector<std::vector<std::uint32_t>> numbers(groups);
    run_pieces(groups, [&](std::size_t g) {
        numbers[g].resize(found[g].dirs.size());
        for (std::uint32_t i = 0; i < numbers[g].size(); ++i)
            numbers[g][i] = number_of(found[g], i);
    });
    run_pieces(pieces, [&](std::size_t t) {
        const auto [entries_from, entries_to] = piece_of(0, entries, pieces, t);
        for (std::size_t e = entries_from; e < entries_to; ++e) {
            const std::uint32_t ref = entry_dir[e];
            if (ref != none && ref != 0)
                entry_dir[e] = numbers[ref >> group_bits][(ref & ((1u << group_bits) - 1)) - 1];
        }
        const auto [parts_from, parts_to] = piece_of(0, part_count, pieces, t);
        for (std::size_t p = parts_from; p < parts_to; ++p) {
            for (std::size_t i = 0; i < merged[p].owners.size(); ++i) {
                const auto& o = merged[p].owners[i];
                const group_dirs& pd = found[o.group];
                const group_dir& dir = pd.dirs[o.local];
                dirs[part_base[p] + i] = {dir.text, o.first, number_of(pd, dir.parent), none, dir.length};
            }
        }
    });
    found.clear();
    found.shrink_to_fit();
    merged.clear();
    merged.shrink_to_fit();
}

}  // namespace

void build_path_tree(path_tree& tree)
{
    tree_builder builder(tree);
    const std::size_t entries = filemap_list.size();
    builder.entry_dir.resize(entries);
    builder.entry_name.resize(entries);
    const std::size_t pieces = pieces_for(work_kind::tree_entries, entries);
    builder.find_directories(pieces);
    lay_out_children(tree, builder.entry_dir, builder.entry_name, builder.dir_count, pieces);
}
