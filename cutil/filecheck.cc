// The integrity check: the tree of the mapped path names, its conflict
// warnings, and the directory and file lists.
//
// A node of the tree is named by the leading part of a path name up to a "/"
// or to its end, so the tree is never built node by node. The directories
// (every leading part that ends before a "/") are found first: each piece of
// the map finds its own, and the pieces are joined. Then every directory
// takes its entries and its subdirectories in one group, which gives its
// children, their order and the conflicts below it. What a node looked like
// when an entry reached it follows from the first entries that reached it as
// a file and as a directory, so the warnings come out as the entries would
// have met them one after another. All of this is plain computation on the
// entry list, done in pieces on all processors; the run then writes the
// warnings and the lists in their order.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "filemap.h"
#include "huge_array.h"
#include "options.h"
#include "parallel.h"
#include "steps.h"

// Known to the driver by address: the lists start at the root.
struct path_entry {
    static constexpr int DIR = 0;
    static constexpr int FILE = 1;
    int type = DIR;
};
path_entry hroot;

namespace {

constexpr std::uint32_t none = 0xffffffffu;
// An entry's directory while its piece is read: directly under the root.
constexpr std::uint32_t under_root = 0xfffffffeu;
// A child in the children lists: a directory node, or the entry whose file
// (or library directory) it is.
constexpr std::uint32_t dir_child = 0x80000000u;
constexpr std::uint32_t library_child = 0x40000000u;
constexpr std::uint32_t child_number = 0x3fffffffu;

// Hashes that go over a text eight bytes at a time from its start, so that
// the hashes of all leading parts of a path come from one pass over it.
constexpr std::uint64_t hash_mix = 0x9e3779b97f4a7c15ull;

std::uint64_t hash_word(std::uint64_t h, const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    h = (h ^ w) * hash_mix;
    return h ^ (h >> 29);
}

std::uint64_t hash_end(std::uint64_t h, const char* p, std::size_t length)
{
    std::uint64_t w = 0;
    const std::size_t whole = length / 8 * 8;
    if (length > whole)
        std::memcpy(&w, p + whole, length - whole);
    h = (h ^ w ^ (static_cast<std::uint64_t>(length) << 48)) * hash_mix;
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    return h ^ (h >> 32);
}

std::uint64_t text_hash(std::string_view text)
{
    std::uint64_t h = hash_mix;
    for (std::size_t i = 0; i + 8 <= text.size(); i += 8)
        h = hash_word(h, text.data() + i);
    return hash_end(h, text.data(), text.size());
}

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

// Per entry: its directory (a node number; none for an entry outside the
// tree), and its name key with the library bit.
huge_array<std::uint32_t> entry_dir;
huge_array<std::uint32_t> entry_name;

// The directories of one piece of the map, numbered in the order it met them.
struct local_dir {
    const char* text;
    std::uint64_t hash;
    std::uint32_t first;   // the first entry of the piece below it
    std::uint32_t parent;  // local number, or under_root
    std::uint32_t merged;  // its number within its part of the joined table
    std::uint16_t length;
};

// The joined table is cut by the top bits of the hash, so that its parts
// are joined at the same time.
constexpr int part_bits = 6;
constexpr std::size_t part_count = std::size_t(1) << part_bits;

std::size_t part_of(std::uint64_t hash)
{
    return static_cast<std::size_t>(hash >> (64 - part_bits));
}

struct slot {
    std::uint32_t check;  // the high half of the hash
    std::uint32_t index;  // number + 1; 0: empty
};

// An open-addressing index of texts kept elsewhere.
class text_index {
public:
    // The number of a text equal to `text`, found by its hash, or none;
    // text_of(number) gives the texts of the numbers in the index.
    template <class F>
    std::uint32_t find(std::string_view text, std::uint64_t hash, F&& text_of) const
    {
        if (slots_.empty())
            return none;
        const std::uint32_t check = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t i = hash & mask_; slots_[i].index != 0; i = (i + 1) & mask_) {
            if (slots_[i].check == check && text_of(slots_[i].index - 1) == text)
                return slots_[i].index - 1;
        }
        return none;
    }

    template <class F>
    void add(std::uint64_t hash, std::uint32_t number, F&& hash_of)
    {
        if (2 * (count_ + 1) > slots_.size()) {
            std::vector<slot> old;
            old.swap(slots_);
            slots_.assign(std::max<std::size_t>(64, 2 * old.size()), slot{0, 0});
            mask_ = slots_.size() - 1;
            for (const slot& s : old) {
                if (s.index != 0)
                    put(hash_of(s.index - 1), s.index - 1);
            }
        }
        put(hash, number);
        ++count_;
    }

private:
    void put(std::uint64_t hash, std::uint32_t number)
    {
        std::size_t i = hash & mask_;
        while (slots_[i].index != 0)
            i = (i + 1) & mask_;
        slots_[i] = {static_cast<std::uint32_t>(hash >> 32), number + 1};
    }

    std::vector<slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

struct piece_dirs {
    std::vector<local_dir> dirs;
    text_index index;
    // The local numbers by part of the joined table, each part in the
    // order the piece met them.
    std::vector<std::uint32_t> by_part;
    std::size_t part_begin[part_count + 1] = {};

    std::string_view text(std::uint32_t i) const { return std::string_view(dirs[i].text, dirs[i].length); }

    std::uint32_t find(std::string_view dir, std::uint64_t hash) const
    {
        return index.find(dir, hash, [this](std::uint32_t i) { return text(i); });
    }

    std::uint32_t add(std::string_view dir, std::uint64_t hash, std::uint32_t first)
    {
        const auto number = static_cast<std::uint32_t>(dirs.size());
        dirs.push_back({dir.data(), hash, first, under_root, 0, static_cast<std::uint16_t>(dir.size())});
        index.add(hash, number, [this](std::uint32_t i) { return dirs[i].hash; });
        return number;
    }

    // The directory `path` [0, length) of entry `e`, with every leading part
    // of it not met before in this piece.
    std::uint32_t dir_of(std::string_view path, std::size_t length, std::uint32_t e)
    {
        const std::string_view dir = path.substr(0, length);
        const std::uint64_t hash = text_hash(dir);
        const std::uint32_t known = find(dir, hash);
        if (known != none)
            return known;
        // The hash state after each whole word, for the leading parts.
        std::uint64_t state[1024 / 8 + 2];
        state[0] = hash_mix;
        for (std::size_t w = 0; w < length / 8; ++w)
            state[w + 1] = hash_word(state[w], path.data() + 8 * w);
        const std::uint32_t added = add(dir, hash, e);
        std::uint32_t child = added;
        std::size_t end = length;
        for (;;) {
            const std::size_t slash = end == 0 ? std::string_view::npos : path.rfind('/', end - 1);
            if (slash == std::string_view::npos)
                break;
            const std::string_view part = path.substr(0, slash);
            const std::uint64_t h = hash_end(state[slash / 8], path.data(), slash);
            const std::uint32_t found = find(part, h);
            if (found != none) {
                dirs[child].parent = found;
                return added;
            }
            const std::uint32_t made = add(part, h, e);
            dirs[child].parent = made;
            child = made;
            end = slash;
        }
        return added;
    }

    void sort_by_part()
    {
        by_part.resize(dirs.size());
        std::size_t count[part_count + 1] = {};
        for (const local_dir& d : dirs)
            ++count[part_of(d.hash) + 1];
        for (std::size_t p = 0; p < part_count; ++p)
            count[p + 1] += count[p];
        std::copy(count, count + part_count + 1, part_begin);
        for (std::uint32_t i = 0; i < dirs.size(); ++i)
            by_part[count[part_of(dirs[i].hash)]++] = i;
    }
};

// Reads the entries [begin, end): their name keys, and their directories as
// numbers of the piece.
void read_piece(std::size_t begin, std::size_t end, piece_dirs& piece)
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
        entry_dir[e] = slash == std::string_view::npos ? under_root
                                                       : piece.dir_of(path, slash, static_cast<std::uint32_t>(e));
    }
    piece.sort_by_part();
}

// A directory of the tree. Number 0 is the root.
struct dir_node {
    const char* text;         // its path, a leading part of a mapped name
    std::uint32_t first;      // the first entry below it
    std::uint32_t parent;
    std::uint32_t first_file; // the first entry mapped to its very path, or none
    std::uint16_t length;

    std::string_view path() const { return std::string_view(text, length); }
    std::uint32_t first_reached() const { return std::min(first, first_file); }
};
huge_array<dir_node> dirs;
std::size_t dir_count = 0;  // the root included

// One part of the joined table of directories.
struct merged_part {
    struct owner {
        std::uint32_t piece;
        std::uint32_t local;
    };
    std::vector<owner> owners;  // the piece that met it first
    text_index index;
};

// A warning block, by the entry whose turn writes it.
struct warning {
    std::uint32_t entry;
    std::uint32_t order;  // among the entry's blocks: the component's length; last the final component
    std::uint32_t found;  // the entry of the node met
    int number;
    std::string_view component;
};

bool before(const warning& a, const warning& b)
{
    return a.entry != b.entry ? a.entry < b.entry : a.order < b.order;
}

// The children of every directory, each run in the reverse order of the
// nodes' first occurrence, stand at [child_begin[d], +child_count[d]).
huge_array<std::uint32_t> children;
huge_array<std::uint32_t> child_begin;  // dir_count + 1 places
huge_array<std::uint32_t> child_count;
std::vector<warning> warnings;

bool same_dataset(std::uint32_t a, std::uint32_t b)
{
    return filemap_list[a].dataset() == filemap_list[b].dataset();
}

bool is_library(std::uint32_t e)
{
    return (entry_name[e] & 1u) != 0;
}

// The block for entry e whose last component meets a node that is a file
// (or not) of entry `found`.
warning last_component_warning(std::uint32_t e, std::uint32_t found, bool found_file)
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

std::string_view name_of_item(std::uint32_t item)
{
    if (item & dir_child)
        return last_component(dirs[item & child_number].path());
    return last_component(filemap_list[item].pathname());
}

// Directory d with its subdirectories and entries `items` (subdirectories
// first, entries in map order): finds its children and their conflicts,
// and writes the children over `items`.
std::uint32_t take_group(std::uint32_t d, std::uint32_t* items, std::uint32_t count, group_work& work)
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
                if (sub.first_file == none) {
                    sub.first_file = e;
                    if (e > sub.first)
                        work.found.push_back(last_component_warning(e, sub.first, false));
                    else if (!is_library(e))
                        // A file until the first entry below it made it a directory.
                        work.found.push_back({sub.first, sub.length, e, 141, last_component(sub.path())});
                } else {
                    const std::uint32_t c = sub.first_file;
                    if (c < sub.first && !is_library(c) && e < sub.first)
                        work.found.push_back(last_component_warning(e, c, true));
                    else if (c < sub.first && (is_library(c) || e < sub.first))
                        work.found.push_back(last_component_warning(e, c, false));
                    else
                        work.found.push_back(last_component_warning(e, sub.first, false));
                }
            }
        }
    }
    (void)d;
    // Newest first: the files came in map order, the subdirectories by the
    // first entry that reached them.
    std::sort(work.subdirs.begin(), work.subdirs.end(), [](std::uint32_t a, std::uint32_t b) {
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
            items[out++] = *sub | dir_child;
            ++sub;
        }
    }
    return out;
}

std::size_t share(std::size_t total, std::size_t part, std::size_t parts)
{
    return total * part / parts;
}

void build_tree()
{
    const std::size_t entries = filemap_list.size();
    entry_dir.assign_zero(entries);
    entry_name.assign_zero(entries);
    const std::size_t pieces = parallel_pieces(entries, 16384);

    // The directories of each piece.
    std::vector<piece_dirs> piece(pieces);
    run_pieces(pieces, [&](std::size_t j) {
        read_piece(share(entries, j, pieces), share(entries, j + 1, pieces), piece[j]);
    });

    // Joined, part by part: the piece that met a directory first holds the
    // first entry below it.
    std::vector<merged_part> merged(part_count);
    const std::size_t tasks = std::min(pieces, part_count);
    run_pieces(tasks, [&](std::size_t t) {
        for (std::size_t p = share(part_count, t, tasks); p < share(part_count, t + 1, tasks); ++p) {
            merged_part& m = merged[p];
            auto text_of = [&](std::uint32_t i) {
                const auto& o = m.owners[i];
                return piece[o.piece].text(o.local);
            };
            auto hash_of = [&](std::uint32_t i) {
                const auto& o = m.owners[i];
                return piece[o.piece].dirs[o.local].hash;
            };
            for (std::uint32_t j = 0; j < pieces; ++j) {
                piece_dirs& pd = piece[j];
                for (std::size_t k = pd.part_begin[p]; k < pd.part_begin[p + 1]; ++k) {
                    local_dir& dir = pd.dirs[pd.by_part[k]];
                    const std::string_view text(dir.text, dir.length);
                    std::uint32_t number = m.index.find(text, dir.hash, text_of);
                    if (number == none) {
                        number = static_cast<std::uint32_t>(m.owners.size());
                        m.owners.push_back({j, pd.by_part[k]});
                        m.index.add(dir.hash, number, hash_of);
                    }
                    dir.merged = number;
                }
            }
        }
    });
    std::size_t part_base[part_count + 1];
    part_base[0] = 1;
    for (std::size_t p = 0; p < part_count; ++p)
        part_base[p + 1] = part_base[p] + merged[p].owners.size();
    dir_count = part_base[part_count];
    dirs.assign_zero(dir_count);
    dirs[0] = {"", 0, 0, none, 0};
    auto number_of = [&](const piece_dirs& pd, std::uint32_t local) -> std::uint32_t {
        if (local == under_root)
            return 0;
        const local_dir& dir = pd.dirs[local];
        return static_cast<std::uint32_t>(part_base[part_of(dir.hash)] + dir.merged);
    };
    run_pieces(pieces, [&](std::size_t t) {
        for (std::size_t e = share(entries, t, pieces); e < share(entries, t + 1, pieces); ++e) {
            if (entry_dir[e] != none)
                entry_dir[e] = number_of(piece[t], entry_dir[e]);
        }
        for (std::size_t p = share(part_count, t, pieces); p < share(part_count, t + 1, pieces); ++p) {
            for (std::size_t i = 0; i < merged[p].owners.size(); ++i) {
                const auto& o = merged[p].owners[i];
                const piece_dirs& pd = piece[o.piece];
                const local_dir& dir = pd.dirs[o.local];
                dirs[part_base[p] + i] = {dir.text, dir.first, number_of(pd, dir.parent), none, dir.length};
            }
        }
    });
    piece.clear();
    piece.shrink_to_fit();
    merged.clear();
    merged.shrink_to_fit();

    // Every directory's subdirectories and entries in one group: sources
    // 0 .. pieces-1 are the directories, cut like the entries, the others the
    // pieces of entries. A stable counting sort, first by range of directory
    // numbers, then within each range.
    const std::size_t ranges = pieces;
    auto range_of = [&](std::uint32_t d) { return static_cast<std::size_t>(d) * ranges / dir_count; };
    auto range_begin = [&](std::size_t r) { return (r * dir_count + ranges - 1) / ranges; };
    std::vector<std::size_t> counts(2 * pieces * (ranges + 1), 0);
    auto count_at = [&](std::size_t source, std::size_t r) -> std::size_t& { return counts[source * (ranges + 1) + r]; };
    auto for_source = [&](std::size_t source, auto&& item) {
        if (source < pieces) {
            for (std::size_t d = std::max<std::size_t>(1, share(dir_count, source, pieces));
                 d < share(dir_count, source + 1, pieces); ++d)
                item(dirs[d].parent, static_cast<std::uint32_t>(d) | dir_child);
        } else {
            const std::size_t j = source - pieces;
            for (std::size_t e = share(entries, j, pieces); e < share(entries, j + 1, pieces); ++e) {
                if (entry_dir[e] != none)
                    item(entry_dir[e], static_cast<std::uint32_t>(e));
            }
        }
    };
    run_pieces(pieces, [&](std::size_t t) {
        for (std::size_t source : {t, pieces + t})
            for_source(source, [&](std::uint32_t d, std::uint32_t) { ++count_at(source, range_of(d)); });
    });
    std::vector<std::size_t> range_start(ranges + 1, 0);
    std::size_t total = 0;
    for (std::size_t r = 0; r < ranges; ++r) {
        range_start[r] = total;
        for (std::size_t s = 0; s < 2 * pieces; ++s) {
            const std::size_t n = count_at(s, r);
            count_at(s, r) = total;
            total += n;
        }
    }
    range_start[ranges] = total;
    huge_array<std::uint32_t> by_range;
    by_range.assign_zero(total + 1);
    run_pieces(pieces, [&](std::size_t t) {
        for (std::size_t source : {t, pieces + t})
            for_source(source, [&](std::uint32_t d, std::uint32_t item) { by_range[count_at(source, range_of(d))++] = item; });
    });
    children.assign_zero(total + 1);
    child_begin.assign_zero(dir_count + 1);
    child_count.assign_zero(dir_count + 1);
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
            child_begin[d] = place[d - first];
        // place[d - first] moves to the end of d's group while it is filled.
        for (std::size_t k = range_start[r]; k < range_start[r + 1]; ++k) {
            const std::uint32_t item = by_range[k];
            children[place[dir_of_item(item) - first]++] = item;
        }
        for (std::size_t d = first; d < last; ++d) {
            const std::size_t begin = child_begin[d];
            child_count[d] = take_group(static_cast<std::uint32_t>(d), children.data() + begin,
                                        static_cast<std::uint32_t>(place[d - first] - begin), work[r]);
        }
    });
    by_range.release();
    entry_dir.release();
    entry_name.release();
    warnings.clear();
    for (auto& w : work)
        warnings.insert(warnings.end(), w.found.begin(), w.found.end());
    std::sort(warnings.begin(), warnings.end(), before);
}

// The texts of the warning blocks, looked up once.
const std::string& warning_text(int number)
{
    static std::string texts[149 - 141];
    std::string& text = texts[number - 141];
    if (text.empty())
        text = nonum_text(number);
    return text;
}

std::string text_of(std::string_view view)
{
    return std::string(view);
}

void write_warning(const warning& w)
{
    const filemap_entry& entry = filemap_list[w.entry];
    const filemap_entry& found = filemap_list[w.found];
    ORV_TRACE("orv_create_pathnames message %d", w.number);
    switch (w.number) {
    case 144:
        out_write(format_text(warning_text(144), text_of(found.dataset()).c_str()));
        break;
    case 145:
    case 147:
        out_write(format_text(warning_text(w.number), text_of(entry.pathname()).c_str(),
                              text_of(found.dataset()).c_str(), text_of(entry.dataset()).c_str()));
        break;
    default:
        out_write(format_text(warning_text(w.number), text_of(w.component).c_str(),
                              text_of(found.dataset()).c_str(), text_of(found.pathname()).c_str(),
                              text_of(entry.dataset()).c_str(), text_of(entry.pathname()).c_str()));
        break;
    }
}

// The lists: the leaves of the tree in the order of the walk, as runs of
// children of one directory between its subdirectories.
struct leaf_run {
    std::uint32_t dir;
    std::uint32_t begin;  // in children
    std::uint32_t end;
};
std::vector<leaf_run> runs;
bool runs_made = false;

void make_runs()
{
    runs.clear();
    struct frame {
        std::uint32_t dir;
        std::uint32_t next;
        std::uint32_t end;
    };
    std::vector<frame> stack;
    stack.push_back({0, child_begin[0], child_begin[0] + child_count[0]});
    while (!stack.empty()) {
        frame& top = stack.back();
        std::uint32_t k = top.next;
        while (k < top.end && !(children[k] & dir_child))
            ++k;
        if (k > top.next)
            runs.push_back({top.dir, top.next, k});
        if (k == top.end) {
            stack.pop_back();
            continue;
        }
        top.next = k + 1;
        const std::uint32_t d = children[k] & child_number;
        stack.push_back({d, child_begin[d], child_begin[d] + child_count[d]});
    }
}

// The lines of the leaves from run `run` at `offset` on, `leaves` of them,
// for one list; a directory line that repeats the line before it in the same
// text is left out.
struct list_text {
    std::string text;
    std::string_view first_line;  // the first line written, if any
    std::string_view last_line;
    bool any = false;
};

struct list_piece {
    std::size_t run;
    std::size_t offset;
    std::size_t leaves;
};

void put_line(list_text& out, std::string_view line, std::string_view end)
{
    out.text.append(line);
    out.text.append(end);
    if (!out.any)
        out.first_line = line;
    out.last_line = line;
    out.any = true;
}

void write_list_piece(const list_piece& piece, bool dir_list, list_text& out)
{
    std::size_t r = piece.run;
    std::size_t k = runs.empty() ? 0 : runs[r].begin + piece.offset;
    std::string_view previous;
    bool has_previous = false;
    for (std::size_t left = piece.leaves; left > 0; --left) {
        while (k == runs[r].end) {
            ++r;
            k = runs[r].begin;
        }
        const std::uint32_t child = children[k++];
        const filemap_entry& entry = filemap_list[child & child_number];
        if (!dir_list) {
            if (!(child & library_child))
                put_line(out, entry.pathname(), entry.gdgnum() != "0" ? "_00\n" : "\n");
            continue;
        }
        // A file's directory line is its directory's path; a library's
        // directory and a file directly under the root are listed whole.
        const std::uint32_t dir = runs[r].dir;
        const std::string_view line = (child & library_child) || dir == 0 ? entry.pathname() : dirs[dir].path();
        if (has_previous && !previous.empty() && previous == line)
            continue;
        put_line(out, line, "\n");
        previous = line;
        has_previous = true;
    }
}

std::string_view previous_dir_printed;

void write_list(bool dir_list)
{
    std::size_t leaves = 0;
    for (const leaf_run& run : runs)
        leaves += run.end - run.begin;
    const std::size_t per_piece = 32768;
    const std::size_t together = parallel_pieces(leaves, per_piece);
    std::size_t run = 0;
    std::size_t offset = 0;
    std::vector<list_piece> batch;
    std::vector<list_text> texts;
    while (leaves > 0) {
        batch.clear();
        for (std::size_t i = 0; i < together && leaves > 0; ++i) {
            const std::size_t n = std::min(leaves, per_piece);
            batch.push_back({run, offset, n});
            leaves -= n;
            // Where the next piece begins.
            for (std::size_t left = n; left > 0;) {
                const std::size_t here = runs[run].end - runs[run].begin - offset;
                if (left < here) {
                    offset += left;
                    left = 0;
                } else {
                    left -= here;
                    ++run;
                    offset = 0;
                }
            }
        }
        texts.assign(batch.size(), list_text{});
        run_pieces(batch.size(), [&](std::size_t i) { write_list_piece(batch[i], dir_list, texts[i]); });
        for (const list_text& t : texts) {
            if (!t.any)
                continue;
            std::string_view text = t.text;
            if (dir_list && !previous_dir_printed.empty() && previous_dir_printed == t.first_line) {
                ORV_TRACE("orv_file_check_print_dirs directory %s already printed",
                          text_of(previous_dir_printed).c_str());
                text.remove_prefix(t.first_line.size() + 1);
            }
            out_write(text);
            if (dir_list)
                previous_dir_printed = t.last_line;
        }
    }
}

const char list_of_files[] =
    "#----------------------- List of files -----------------------------------------\n";
const char list_of_directories[] =
    "#----------------------- List of directories -----------------------------------\n";
const char list_end[] =
    "#-------------------------------------------------------------------------------\n";

}  // namespace

void orv_create_pathnames()
{
    ORV_TRACE("orv_create_pathnames begin");
    set_alloc_site(142, 142);
    runs_made = false;
    previous_dir_printed = {};
    build_tree();
    auto next = warnings.begin();
    for (std::size_t e = 0; e < filemap_list.size(); ++e) {
        if (orv_debugfd != nullptr) {
            const filemap_entry& entry = filemap_list[e];
            if (in_tree(entry))
                ORV_TRACE("orv_create_pathnames pathname %s", text_of(entry.pathname()).c_str());
            else
                ORV_TRACE("orv_create_pathnames skipping VS entry %s", text_of(entry.dataset()).c_str());
        } else if (next == warnings.end()) {
            break;
        } else {
            e = next->entry;
        }
        for (; next != warnings.end() && next->entry == e; ++next)
            write_warning(*next);
    }
    ORV_TRACE("orv_create_pathnames return OK");
}

void orv_file_check_print_dirs(const char* previousdir, path_entry* curr_path_entry, int mode)
{
    (void)previousdir;
    ORV_TRACE("orv_file_check_print_dirs begin mode=%d", mode);
    if (curr_path_entry == nullptr) {
        ORV_TRACE("orv_file_check_print_dirs return OK");
        return;
    }
    set_alloc_site(136, 136);
    if (!runs_made) {
        make_runs();
        runs_made = true;
    }
    out_write(mode == 1 ? list_of_files : list_of_directories);
    write_list(mode == 2);
    out_write(list_end);
    ORV_TRACE("orv_file_check_print_dirs return OK");
}
