// The children of every directory of the integrity check's tree, laid out
// in their order, and the conflict rules: the warning of each entry whose
// name meets a node already there, as the entries would have met it one
// after another.
#include "filecheck_conflicts.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "filemap.h"
#include "parallel.h"

using namespace tree_parts;

namespace {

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
    std::vector<tree_parts::warning> found;
};

// The tree being built, as the rules read it.
struct group_rules {
    std::vector<dir_node>& dirs;
    const std::vector<std::uint32_t>& entry_name;

    bool is_library(std::uint32_t e) const;
    warning last_component_warning(std::uint32_t e, std::uint32_t found, bool found_file) const;
    std::string_view name_of_item(std::uint32_t item) const;
    std::uint32_t take(std::uint32_t* items, std::uint32_t count, std::uint32_t begin, subdir_place* places,
                       group_work& work) const;
};

bool same_dataset(std::uint32_t a, std::uint32_t b)
{
    return filemap_list[a].dataset() == filemap_list[b].dataset();
}

bool group_rules::is_library(std::uint32_t e) const
{
    return (entry_name[e] & 1u) != 0;
}

// The block for entry e whose last component meets a node that is a file
// (or not) of entry `found`.
warning group_rules::last_component_warning(std::uint32_t e, std::uint32_t found, bool found_file) const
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

std::string_view group_rules::name_of_item(std::uint32_t item) const
{
    if (item & dir_child)
        return last_component(dirs[item & child_number].path());
    return last_component(filemap_list[item].pathname());
}

std::uint32_t group_rules::take(std::uint32_t* items, std::uint32_t count, std::uint32_t begin, subdir_place* places,
                                group_work& work) const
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

bool before(const warning& a, const warning& b)
{
    return a.entry != b.entry ? a.entry < b.entry : a.order < b.order;
}

}  // namespace

void lay_out_children(path_tree& tree, const std::vector<std::uint32_t>& entry_dir,
                      const std::vector<std::uint32_t>& entry_name, std::size_t dir_count, std::size_t pieces)
{
    std::vector<dir_node>& dirs = tree.dirs;
    std::vector<std::uint32_t>& children = tree.children;
    std::vector<dir_layout>& layout = tree.layout;
    std::vector<subdir_place>& subdir_places = tree.subdir_places;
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
    const group_rules rules{dirs, entry_name};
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
            l.child_count = rules.take(children.data() + l.child_begin, place[d - first] - l.child_begin,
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
