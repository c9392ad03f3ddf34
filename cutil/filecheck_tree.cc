// The path tree of the integrity check and its conflict warnings.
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
// order.
#include "filecheck_tree.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "filemap.h"
#include "parallel.h"

using namespace tree_parts;

namespace {

// The parent of a directory of a group that lies directly under the root.
constexpr std::uint32_t under_root = 0xfffffffeu;

// The name hash of a child, with room for the library bit below it.
std::uint32_t name_key(std::string_view name)
{
    return static_cast<std::uint32_t>(text_hash(name)) << 1;
}

std::string_view last_component(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool in_tree(const filemap_entry& entry)
{
    return entry.type() != "VS";
}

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

// An open-addressing index of texts kept elsewhere; a slot holds where its
// text stands, so that looking a text up asks for no more than the slot and
// the text.
class text_index {
public:
    std::uint32_t find(std::string_view text, std::uint64_t hash) const
    {
        if (slots_.empty())
            return none;
        const std::uint16_t check = check_of(hash);
        for (std::size_t i = hash & mask_; slots_[i].index != 0; i = (i + 1) & mask_) {
            const slot& s = slots_[i];
            if (s.check == check && s.length == text.size() && std::memcmp(s.text, text.data(), text.size()) == 0)
                return s.index - 1;
        }
        return none;
    }

    // Asks for the slot of a hash, and for the text of the slot once it is there.
    void prefetch_slot(std::uint64_t hash) const
    {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[hash & mask_]);
    }
    void prefetch_text(std::uint64_t hash) const
    {
        if (!slots_.empty() && slots_[hash & mask_].index != 0)
            __builtin_prefetch(slots_[hash & mask_].text);
    }

    // Adds a text not in the index; each(put) calls put(text, hash, number)
    // for every text added so far, when the index has to grow.
    template <class F>
    void add(std::string_view text, std::uint64_t hash, std::uint32_t number, F&& each)
    {
        if (2 * (count_ + 1) > slots_.size()) {
            slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), slot{nullptr, 0, 0, 0});
            mask_ = slots_.size() - 1;
            each([this](std::string_view t, std::uint64_t h, std::uint32_t n) { put(t, h, n); });
        }
        put(text, hash, number);
        ++count_;
    }

private:
    struct slot {
        const char* text;
        std::uint32_t index;  // number + 1; 0: empty
        std::uint16_t length;
        std::uint16_t check;  // bits of the hash that the place does not give
    };

    static std::uint16_t check_of(std::uint64_t hash) { return static_cast<std::uint16_t>(hash >> 32); }

    void put(std::string_view text, std::uint64_t hash, std::uint32_t number)
    {
        std::size_t i = hash & mask_;
        while (slots_[i].index != 0)
            i = (i + 1) & mask_;
        slots_[i] = {text.data(), number + 1, static_cast<std::uint16_t>(text.size()), check_of(hash)};
    }

    std::vector<slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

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
    std::uint32_t exact(std::string_view dir, std::uint64_t hash, std::uint32_t e)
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


struct group_work;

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
    bool is_library(std::uint32_t e) const;
    warning last_component_warning(std::uint32_t e, std::uint32_t found, bool found_file) const;
    std::string_view name_of_item(std::uint32_t item) const;
    std::uint32_t take_group(std::uint32_t* items, std::uint32_t count, std::uint32_t begin, subdir_place* places,
                             group_work& work);
    void find_directories(std::size_t pieces);
    void lay_out_children(std::size_t pieces);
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
                entry_dir[e] = group_ref(g, found.exact(p.dir, p.hash, e));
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

bool before(const warning& a, const warning& b)
{
    return a.entry != b.entry ? a.entry < b.entry : a.order < b.order;
}


bool same_dataset(std::uint32_t a, std::uint32_t b)
{
    return filemap_list[a].dataset() == filemap_list[b].dataset();
}

bool tree_builder::is_library(std::uint32_t e) const
{
    return (entry_name[e] & 1u) != 0;
}

// The block for entry e whose last component meets a node that is a file
// (or not) of entry `found`.
warning tree_builder::last_component_warning(std::uint32_t e, std::uint32_t found, bool found_file) const
{
    int number;
    if (same_dataset(e, found))
        number = 144;
    else if (is_library(e))
        number = found_file ? 146 : 145;
    else
        number = found_file ? 147 : 148;
    return {e, none, found, number, last_component(filemap_list[e].pathname())};
}

// What one task keeps between groups.
struct group_work {
    struct name_slot {
        std::uint32_t key;
        std::uint32_t item;  // in names, + 1; 0: empty
        std::uint32_t group; // the group it belongs to
    };
    std::vector<name_slot> slots;
    std::uint32_t group = 0;
    // A name of the group: a subdirectory (dir_child set) or a file's entry.
    std::vector<std::uint32_t> names;
    std::vector<std::uint32_t> subdirs;
    std::vector<std::uint32_t> files;
    std::vector<warning> found;
};

std::string_view tree_builder::name_of_item(std::uint32_t item) const
{
    if (item & dir_child)
        return last_component(dirs[item & child_number].path());
    return last_component(filemap_list[item].pathname());
}

// A directory with its subdirectories and entries `items`, which stand at
// `begin` in children (subdirectories first, entries in map order): finds
// its children and their conflicts, writes the children over `items`, and
// where its subdirectories went to `places`.
std::uint32_t tree_builder::take_group(std::uint32_t* items, std::uint32_t count, std::uint32_t begin,
                                     subdir_place* places, group_work& work)
{
    work.subdirs.clear();
    work.files.clear();
    work.names.clear();
    std::uint32_t n = 0;
    while (n < count && (items[n] & dir_child))
        work.subdirs.push_back(items[n++] & child_number);
    if (n < count) {
        std::size_t size = 16;
        while (size < 2 * static_cast<std::size_t>(count))
            size *= 2;
        if (work.slots.size() < size)
            work.slots.assign(size, {0, 0, 0});
        const std::size_t mask = size - 1;
        ++work.group;
        auto add = [&](std::uint32_t key, std::uint32_t item) {
            std::size_t i = key & mask;
            while (work.slots[i].group == work.group)
                i = (i + 1) & mask;
            work.names.push_back(item);
            work.slots[i] = {key, static_cast<std::uint32_t>(work.names.size()), work.group};
        };
        for (std::uint32_t s : work.subdirs)
            add(name_key(last_component(dirs[s].path())), s | dir_child);
        for (std::uint32_t k = n; k < count; ++k) {
            const std::uint32_t e = items[k];
            const std::uint32_t key = entry_name[e] & ~1u;
            std::uint32_t match = none;
            for (std::size_t i = key & mask; work.slots[i].group == work.group; i = (i + 1) & mask) {
                if (work.slots[i].key == key &&
                    name_of_item(work.names[work.slots[i].item - 1]) == name_of_item(e)) {
                    match = work.names[work.slots[i].item - 1];
                    break;
                }
            }
            if (match == none) {
                add(key, e);
                work.files.push_back(e);
            } else if (!(match & dir_child)) {
                // A file, or a library's directory, that stays as it was made.
                work.found.push_back(last_component_warning(e, match, !is_library(match)));
            } else {
                dir_node& sub = dirs[match & child_number];
                if (sub.first_file == none)
                    sub.first_file = e;
                const std::uint32_t c = sub.first_file;
                if (c == e && e < sub.first) {
                    // It makes the node: a file until the first entry below
                    // it makes it a directory, or a library's directory.
                    if (!is_library(e))
                        work.found.push_back({sub.first, sub.length, e, 141, last_component(sub.path())});
                } else if (c < sub.first && (is_library(c) || e < sub.first)) {
                    work.found.push_back(last_component_warning(e, c, !is_library(c)));
                } else {
                    work.found.push_back(last_component_warning(e, sub.first, false));
                }
            }
        }
    }
    // Newest first: the files came in map order, the subdirectories by the
    // first entry that reached them.
    std::sort(work.subdirs.begin(), work.subdirs.end(), [this](std::uint32_t a, std::uint32_t b) {
        return dirs[a].first_reached() > dirs[b].first_reached();
    });
    std::uint32_t out = 0;
    auto file = work.files.rbegin();
    auto sub = work.subdirs.begin();
    while (file != work.files.rend() || sub != work.subdirs.end()) {
        if (sub == work.subdirs.end() || (file != work.files.rend() && *file > dirs[*sub].first_reached())) {
            items[out++] = *file | (is_library(*file) ? library_child : 0u);
            ++file;
        } else {
            *places++ = {begin + out, *sub};
            items[out++] = *sub | dir_child;
            ++sub;
        }
    }
    return out;
}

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

// Lays the children of every directory out in children, in their order, with
// the warnings of their conflicts.
void tree_builder::lay_out_children(std::size_t pieces)
{
    const std::size_t entries = filemap_list.size();
    // Every directory's subdirectories and entries in one group: sources
    // 0 .. pieces-1 are the directories, cut like the entries, the others the
    // pieces of entries. A stable counting sort, first by range of directory
    // numbers (as many ranges as pieces), then within each range.
    const std::size_t ranges = pieces;
    auto range_of = [&](std::uint32_t d) { return static_cast<std::size_t>(d) * ranges / dir_count; };
    auto range_begin = [&](std::size_t r) { return (r * dir_count + ranges - 1) / ranges; };
    std::vector<std::size_t> counts(2 * pieces * (ranges + 1), 0);
    auto count_at = [&](std::size_t source, std::size_t r) -> std::size_t& { return counts[source * (ranges + 1) + r]; };
    auto for_source = [&](std::size_t source, auto&& item) {
        if (source < pieces) {
            const auto [dirs_from, dirs_to] = piece_of(0, dir_count, pieces, source);
            for (std::size_t d = std::max<std::size_t>(1, dirs_from); d < dirs_to; ++d)
                item(dirs[d].parent, static_cast<std::uint32_t>(d) | dir_child);
        } else {
            const std::size_t j = source - pieces;
            const auto [from, to] = piece_of(0, entries, pieces, j);
            for (std::size_t e = from; e < to; ++e) {
                if (entry_dir[e] != none)
                    item(entry_dir[e], static_cast<std::uint32_t>(e));
            }
        }
    };
    run_pieces(pieces, [&](std::size_t t) {
        for (std::size_t source : {t, pieces + t}) {
            std::vector<std::size_t> count(ranges, 0);
            for_source(source, [&](std::uint32_t d, std::uint32_t) { ++count[range_of(d)]; });
            for (std::size_t r = 0; r < ranges; ++r)
                count_at(source, r) = count[r];
        }
    });
    std::vector<std::size_t> range_start(ranges + 1, 0);
    std::vector<std::size_t> subdir_start(ranges + 1, 0);
    std::size_t total = 0;
    for (std::size_t r = 0; r < ranges; ++r) {
        range_start[r] = total;
        subdir_start[r + 1] = subdir_start[r];
        for (std::size_t s = 0; s < pieces; ++s)
            subdir_start[r + 1] += count_at(s, r);
        for (std::size_t s = 0; s < 2 * pieces; ++s) {
            const std::size_t n = count_at(s, r);
            count_at(s, r) = total;
            total += n;
        }
    }
    range_start[ranges] = total;
    std::vector<std::uint32_t> by_range(total + 1);
    run_pieces(pieces, [&](std::size_t t) {
        for (std::size_t source : {t, pieces + t}) {
            std::vector<std::size_t> at(ranges);
            for (std::size_t r = 0; r < ranges; ++r)
                at[r] = count_at(source, r);
            for_source(source, [&](std::uint32_t d, std::uint32_t item) { by_range[at[range_of(d)]++] = item; });
        }
    });
    children.resize(total + 1);
    layout.resize(dir_count);
    subdir_places.resize(dir_count);
    std::vector<group_work> work(ranges);
    run_pieces(ranges, [&](std::size_t r) {
        const std::size_t first = range_begin(r);
        const std::size_t last = range_begin(r + 1);
        auto dir_of_item = [&](std::uint32_t item) {
            return (item & dir_child) ? dirs[item & child_number].parent : entry_dir[item];
        };
        std::vector<std::uint32_t> place(last - first + 1, 0);
        for (std::size_t k = range_start[r]; k < range_start[r + 1]; ++k)
            ++place[dir_of_item(by_range[k]) - first + 1];
        place[0] = static_cast<std::uint32_t>(range_start[r]);
        for (std::size_t i = 1; i < place.size(); ++i)
            place[i] += place[i - 1];
        for (std::size_t d = first; d < last; ++d)
            layout[d].child_begin = place[d - first];
        // place[d - first] moves to the end of d's group while it is filled.
        for (std::size_t k = range_start[r]; k < range_start[r + 1]; ++k) {
            const std::uint32_t item = by_range[k];
            children[place[dir_of_item(item) - first]++] = item;
        }
        std::size_t subdirs = subdir_start[r];
        for (std::size_t d = first; d < last; ++d) {
            dir_layout& l = layout[d];
            l.child_count = take_group(children.data() + l.child_begin, place[d - first] - l.child_begin,
                                       l.child_begin, subdir_places.data() + subdirs, work[r]);
            l.subdir_begin = static_cast<std::uint32_t>(subdirs);
            l.subdir_count = static_cast<std::uint32_t>(work[r].subdirs.size());
            subdirs += l.subdir_count;
        }
    });
    by_range.clear();
    by_range.shrink_to_fit();
    std::vector<warning>& warnings = tree.warnings;
    warnings.clear();
    for (auto& w : work)
        warnings.insert(warnings.end(), w.found.begin(), w.found.end());
    std::sort(warnings.begin(), warnings.end(), before);
}

std::string as_string(std::string_view view)
{
    return std::string(view);
}

// Writes a warning block; texts[n - 141] holds the text of warning n once
// it was looked up.
void write_warning(const warning& w, std::string* texts)
{
    auto warning_text = [texts](int number) -> const std::string& {
        std::string& text = texts[number - 141];
        if (text.empty())
            text = nonum_text(number);
        return text;
    };
    const filemap_entry& entry = filemap_list[w.entry];
    const filemap_entry& found = filemap_list[w.found];
    ORV_TRACE("orv_create_pathnames message %d", w.number);
    switch (w.number) {
    case 144:
        out_write(format_text(warning_text(144), as_string(found.dataset()).c_str()));
        break;
    case 145:
    case 147:
        out_write(format_text(warning_text(w.number), as_string(entry.pathname()).c_str(),
                              as_string(found.dataset()).c_str(), as_string(entry.dataset()).c_str()));
        break;
    default:
        out_write(format_text(warning_text(w.number), as_string(w.component).c_str(),
                              as_string(found.dataset()).c_str(), as_string(found.pathname()).c_str(),
                              as_string(entry.dataset()).c_str(), as_string(entry.pathname()).c_str()));
        break;
    }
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
    builder.lay_out_children(pieces);
}

file_check::file_check() = default;
file_check::~file_check() = default;

void orv_create_pathnames(file_check& check)
{
    ORV_TRACE("orv_create_pathnames begin");
    set_alloc_site(142, 142);
    check.tree = std::make_unique<path_tree>();
    path_tree& tree = *check.tree;
    build_path_tree(tree);
    std::string texts[149 - 141];
    auto next = tree.warnings.cbegin();
    for (std::size_t e = 0; e < filemap_list.size(); ++e) {
        // Only the trace reads the entry here.
        const filemap_entry& entry = filemap_list[e];
        ORV_TRACE(in_tree(entry) ? "orv_create_pathnames pathname %s" : "orv_create_pathnames skipping VS entry %s",
                  as_string(in_tree(entry) ? entry.pathname() : entry.dataset()).c_str());
        for (; next != tree.warnings.cend() && next->entry == e; ++next)
            write_warning(*next, texts);
    }
    ORV_TRACE("orv_create_pathnames return OK");
}
