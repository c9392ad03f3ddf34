#include "filecheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "huge_array.h"
#include "filemap.h"
#include "options.h"
#include "parallel.h"

// A node of the tree as the walk sees it: its children are a run of the
// walk's nodes.
struct path_entry {
    static constexpr int DIR = 0;
    static constexpr int FILE = 1;

    // A view into the names copied for the walk.
    const char* name_text = nullptr;
    std::uint32_t kids_begin = 0;
    std::uint32_t kids_end = 0;
    // The next of its siblings in the walk that is not a file without
    // children: the directory list has nothing to show for those but their
    // directory, once, so it steps over them.
    std::uint32_t next_not_file = 0;
    std::uint16_t name_length = 0;
    std::uint8_t type = DIR;
    // The file list shows this node with the "_00" of a generation data
    // group; kept here so the walk need not visit the entry.
    bool gdg_suffix = false;

    std::string_view name() const { return std::string_view(name_text, name_length); }
};

// Known to the driver by address: the walk starts here.
path_entry hroot;

namespace {

// A node while the tree is built, known by number in the order of making;
// number 0 is the root.
struct tree_node {
    const char* name_text;
    std::uint32_t parent;  // number of the parent node
    std::uint32_t entry;   // number of the map entry that made it (or made it a directory)
    std::uint16_t name_length;
    std::uint8_t type;
    bool gdg_suffix;

    std::string_view name() const { return std::string_view(name_text, name_length); }
};

// The tree is walked only when complete, so its nodes are then copied into
// `walk_nodes` with the children of each node laid out together, newest
// first (the order of a list that each new child heads): a walk reads them
// in turn instead of chasing each one across the table.
huge_array<tree_node> nodes;
std::uint32_t node_count = 1;
huge_array<path_entry> walk_nodes;
// The names of the walk's nodes, packed: the names as read lie all over
// the map.
huge_array<char> walk_names;

// The tables grow before anything is changed, so that a failed growth leaves
// the tree as it was: work stopped there can be taken up again.
tree_node& new_node(std::uint32_t& number, int site)
{
    if (node_count >= nodes.capacity()) {
        set_alloc_site(site, site);
        nodes.reserve(2 * static_cast<std::size_t>(node_count));
    }
    number = node_count++;
    return nodes[number];
}

// All children of all nodes are found through one open-addressing table;
// each slot keeps the key's hash, so a probe rarely has to look at a node. A
// node is hashed by its path as the pathname spells it up to the node's own
// name, which names one parent and name, and which an entry to come can be
// hashed by before the node of its directory is known.
struct child_slot {
    std::uint32_t hash;
    std::uint32_t node;  // 0: empty
};
huge_array<child_slot> child_table;
std::size_t child_size = 0;  // slots in use; kept four fifths full at most, so
                             // that the table stays small beside the caches

// The first slot of a hash, the hash scaled to the size of the table.
std::size_t first_slot(std::uint32_t hash, std::size_t size)
{
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * size) >> 32);
}

// The hashes of this unit go over a path eight bytes at a time from its
// start, so that a path and its directory part share the words they have in
// common: both are made in one pass.
constexpr std::uint64_t hash_mix = 0x9e3779b97f4a7c15ull;
constexpr std::uint64_t node_seed = 1;
constexpr std::uint64_t dir_seed = 2;

std::uint64_t hash_words(std::uint64_t h, const char* p, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i + 8 <= to; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        h = (h ^ w) * hash_mix;
        h ^= h >> 29;
    }
    return h;
}

std::uint32_t hash_finish(std::uint64_t h, const char* p, std::size_t length, std::uint64_t seed)
{
    std::uint64_t w = 0;
    const std::size_t whole = length / 8 * 8;
    if (length > whole)
        std::memcpy(&w, p + whole, length - whole);
    h = (h ^ w ^ (seed << 56) ^ length) * hash_mix;
    h ^= h >> 29;
    h *= hash_mix;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::uint32_t path_hash(std::string_view text, std::uint64_t seed)
{
    return hash_finish(hash_words(hash_mix, text.data(), 0, text.size()), text.data(), text.size(), seed);
}

std::uint32_t node_hash(std::string_view path_to_node)
{
    return path_hash(path_to_node, node_seed);
}

void slot_insert(huge_array<child_slot>& table, std::size_t size, std::uint32_t hash, std::uint32_t node)
{
    std::size_t i = first_slot(hash, size);
    while (table[i].node != 0)
        i = i + 1 == size ? 0 : i + 1;
    table[i] = {hash, node};
}

void table_insert(std::uint32_t hash, std::uint32_t node)
{
    slot_insert(child_table, child_size, hash, node);
}

void table_make(std::size_t size, int site)
{
    set_alloc_site(site, site);
    huge_array<child_slot> grown;
    grown.reserve(size);
    if (child_table.data() != nullptr) {
        for (std::size_t i = 0; i < child_size; ++i) {
            if (child_table[i].node != 0)
                slot_insert(grown, size, child_table[i].hash, child_table[i].node);
        }
    }
    child_table.swap(grown);
    child_size = size;
}

// The child of `parent` named `name`, or null.
tree_node* find_child(std::uint32_t parent, std::string_view name, std::uint32_t hash, std::uint32_t& number)
{
    for (std::size_t i = first_slot(hash, child_size); child_table[i].node != 0;
         i = i + 1 == child_size ? 0 : i + 1) {
        if (child_table[i].hash != hash)
            continue;
        tree_node& node = nodes[child_table[i].node];
        if (node.parent == parent && node.name() == name) {
            number = child_table[i].node;
            return &node;
        }
    }
    return nullptr;
}

std::uint32_t entry_number(const filemap_entry& entry)
{
    return static_cast<std::uint32_t>(&entry - filemap_list.data());
}

tree_node* add_child(std::uint32_t parent, std::string_view name, std::uint32_t hash, int type,
                      filemap_entry& entry, std::uint32_t& number, int site)
{
    if (5 * (static_cast<std::size_t>(node_count) + 1) > 4 * child_size)
        table_make(2 * child_size, site);
    tree_node& node = new_node(number, site);
    node.type = static_cast<std::uint8_t>(type);
    node.gdg_suffix = entry.gdgnum() != "0";
    node.parent = parent;
    node.name_text = name.data();
    node.name_length = static_cast<std::uint16_t>(name.size());
    node.entry = entry_number(entry);
    table_insert(hash, number);
    return &node;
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

// 141, 146 and 148: a name used as file and as directory.
void write_conflict(int number, std::string_view component, const filemap_entry& found,
                    const filemap_entry& entry)
{
    out_write(format_text(warning_text(number), text_of(component).c_str(),
                          text_of(found.dataset()).c_str(), text_of(found.pathname()).c_str(),
                          text_of(entry.dataset()).c_str(), text_of(entry.pathname()).c_str()));
}

// 145 and 147: a directory or file mapped twice.
void write_multiple(int number, const filemap_entry& found, const filemap_entry& entry)
{
    out_write(format_text(warning_text(number), text_of(entry.pathname()).c_str(),
                          text_of(found.dataset()).c_str(), text_of(entry.dataset()).c_str()));
}

// The file or library at the end of the path, under `parent`.
void add_last_component(std::uint32_t parent, std::string_view path, std::size_t start, std::uint32_t hash,
                        filemap_entry& entry)
{
    const std::string_view name = path.substr(start);
    std::uint32_t number;
    tree_node* found = find_child(parent, name, hash, number);
    const bool library = entry.is_library();
    if (found == nullptr) {
        add_child(parent, name, hash, library ? path_entry::DIR : path_entry::FILE, entry, number, 149);
        return;
    }
    const filemap_entry& other = filemap_list[found->entry];
    if (entry.dataset() == other.dataset()) {
        ORV_TRACE("orv_create_pathnames message 144");
        out_write(format_text(warning_text(144), text_of(other.dataset()).c_str()));
    } else if (library && found->type == path_entry::FILE) {
        ORV_TRACE("orv_create_pathnames message 146");
        write_conflict(146, name, other, entry);
    } else if (library) {
        ORV_TRACE("orv_create_pathnames message 145");
        write_multiple(145, other, entry);
    } else if (found->type == path_entry::FILE) {
        ORV_TRACE("orv_create_pathnames message 147");
        write_multiple(147, other, entry);
    } else {
        ORV_TRACE("orv_create_pathnames message 148");
        write_conflict(148, name, other, entry);
    }
}

// The directory part of every path seen, to the node it leads to: most
// entries share their directory with others, and a directory once walked
// holds only DIR nodes from then on (a node never turns back into a file),
// so walking it again would find nothing new and write nothing.
struct dir_slot {
    std::uint32_t hash;
    std::uint32_t node;  // 0: empty (a directory part never leads to the root)
    std::uint32_t text;  // where the path stands in dir_texts
    std::uint32_t length;
};
huge_array<dir_slot> dir_table;
std::size_t dir_mask = 0;
std::size_t dir_count = 0;
// The paths, packed: looking a directory up compares with its path, and the
// entries' own texts lie all over the map.
huge_array<char> dir_texts;
std::size_t dir_texts_size = 0;

std::string_view dir_text(const dir_slot& slot)
{
    return std::string_view(dir_texts.data() + slot.text, slot.length);
}

dir_slot& dir_find_in(huge_array<dir_slot>& table, std::size_t mask, std::string_view dir, std::uint32_t hash)
{
    std::size_t i = hash & mask;
    while (table[i].node != 0 && (table[i].hash != hash || dir_text(table[i]) != dir))
        i = (i + 1) & mask;
    return table[i];
}

dir_slot& dir_find(std::string_view dir, std::uint32_t hash)
{
    return dir_find_in(dir_table, dir_mask, dir, hash);
}

void dir_table_make(std::size_t size)
{
    set_alloc_site(142, 142);
    huge_array<dir_slot> grown;
    grown.reserve(size);
    if (dir_table.data() != nullptr) {
        for (std::size_t i = 0; i <= dir_mask; ++i) {
            if (dir_table[i].node != 0)
                dir_find_in(grown, size - 1, dir_text(dir_table[i]), dir_table[i].hash) = dir_table[i];
        }
    }
    dir_table.swap(grown);
    dir_mask = size - 1;
}

void dir_remember(std::string_view dir, std::uint32_t hash, std::uint32_t node)
{
    if (2 * (dir_count + 1) > dir_mask + 1)
        dir_table_make(2 * (dir_mask + 1));
    if (dir_texts_size + dir.size() > dir_texts.capacity()) {
        set_alloc_site(142, 142);
        dir_texts.reserve(std::max(2 * dir_texts.capacity(), dir_texts_size + dir.size()));
    }
    if (!dir.empty())
        std::memcpy(dir_texts.data() + dir_texts_size, dir.data(), dir.size());
    dir_slot& slot = dir_find(dir, hash);
    slot = {hash, node, static_cast<std::uint32_t>(dir_texts_size), static_cast<std::uint32_t>(dir.size())};
    dir_texts_size += dir.size();
    ++dir_count;
}

// What the look-ahead found out about an entry before its turn.
struct pending_path {
    std::size_t index = SIZE_MAX;  // the entry it is about
    std::uint32_t dir_hash = 0;
    std::uint32_t path_hash = 0;  // the node hash of the whole path
    bool has_dir = false;
};

void add_pathname(filemap_entry& entry, const pending_path& pending)
{
    const std::string_view path = entry.pathname();
    const std::size_t last_slash = path.rfind('/');
    if (pending.has_dir) {
        const std::string_view dir = path.substr(0, last_slash);
        const dir_slot& known = dir_find(dir, pending.dir_hash);
        if (known.node != 0) {
            add_last_component(known.node, path, last_slash + 1, pending.path_hash, entry);
            return;
        }
    }
    std::uint32_t parent = 0;
    std::size_t start = 0;
    // Every "/" ends a component, so empty components count.
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         start = slash + 1, slash = path.find('/', start)) {
        const std::string_view name = path.substr(start, slash - start);
        const std::uint32_t hash = node_hash(path.substr(0, slash));
        std::uint32_t number;
        tree_node* found = find_child(parent, name, hash, number);
        if (found == nullptr) {
            add_child(parent, name, hash, path_entry::DIR, entry, number, 142);
        } else if (found->type == path_entry::FILE) {
            ORV_TRACE("orv_create_pathnames message 141");
            write_conflict(141, name, filemap_list[found->entry], entry);
            found->type = path_entry::DIR;
            found->entry = entry_number(entry);
        }
        parent = number;
    }
    if (pending.has_dir)
        dir_remember(path.substr(0, last_slash), pending.dir_hash, parent);
    add_last_component(parent, path, start, pending.path_hash, entry);
}

bool in_tree(const filemap_entry& entry)
{
    return entry.type() != "VS";
}

// A look-ahead over the entries still to come: the tables are far larger than
// the caches, so the slots an entry will need are asked for while earlier
// entries are worked on. It only reads; what it finds is checked again.
class look_ahead {
public:
    static constexpr std::size_t far = 16;   // the slots of the directory and the file
    static constexpr std::size_t near = 8;   // the directory's path

    void prepare(std::size_t i)
    {
        pending_path& p = ring_[i % far];
        p = pending_path{};
        p.index = i;
        const filemap_entry& entry = filemap_list[i];
        if (!in_tree(entry))
            return;
        const std::string_view path = entry.pathname();
        const std::size_t last_slash = path.rfind('/');
        if (last_slash == std::string_view::npos) {
            p.path_hash = node_hash(path);
            __builtin_prefetch(&child_table[first_slot(p.path_hash, child_size)]);
            return;
        }
        // The words of the directory part once, for both hashes.
        const std::uint64_t shared = hash_words(hash_mix, path.data(), 0, last_slash);
        p.dir_hash = hash_finish(shared, path.data(), last_slash, dir_seed);
        p.path_hash = hash_finish(hash_words(shared, path.data(), last_slash / 8 * 8, path.size()), path.data(),
                                  path.size(), node_seed);
        p.has_dir = true;
        __builtin_prefetch(&child_table[first_slot(p.path_hash, child_size)]);
        __builtin_prefetch(&dir_table[p.dir_hash & dir_mask]);
    }

    void approach(std::size_t i)
    {
        const pending_path& p = ring_[i % far];
        if (p.index != i || !p.has_dir)
            return;
        const dir_slot& slot = dir_table[p.dir_hash & dir_mask];
        if (slot.node == 0 || slot.hash != p.dir_hash)
            return;
        __builtin_prefetch(dir_texts.data() + slot.text);
    }

    const pending_path& at(std::size_t i)
    {
        if (ring_[i % far].index != i)
            prepare(i);
        return ring_[i % far];
    }

private:
    pending_path ring_[far];
};

std::string previous_dir_printed;

const char list_of_files[] =
    "#----------------------- List of files -----------------------------------------\n";
const char list_of_directories[] =
    "#----------------------- List of directories -----------------------------------\n";
const char list_end[] =
    "#-------------------------------------------------------------------------------\n";

void print_dir_line(std::string_view dir)
{
    if (!previous_dir_printed.empty() && previous_dir_printed == dir) {
        ORV_TRACE("orv_file_check_print_dirs directory %s already printed", previous_dir_printed.c_str());
        return;
    }
    out_write(dir);
    out_char('\n');
    previous_dir_printed.assign(dir);
}

// Two nodes of the tree never have one path (a component holds no "/"), so
// a file line never repeats the one before it.
void print_file_line(const path_entry& node, std::string_view path)
{
    out_write(path);
    out_write(node.gdg_suffix ? "_00\n" : "\n");
}

void print_leaf(const path_entry& node, std::string_view path, bool dirs)
{
    if (!dirs) {
        if (node.type == path_entry::FILE)
            print_file_line(node, path);
        return;
    }
    std::string_view dir = path;
    if (node.type == path_entry::FILE) {
        auto slash = dir.rfind('/');
        if (slash != std::string_view::npos)
            dir = dir.substr(0, slash);
    }
    print_dir_line(dir);
}

// Runs work(0) and work(1) at once; the work touches no storage the other
// half touches and reports nothing.
template <class F>
void in_two_halves(F&& work)
{
    run_pieces(2, [&work](std::size_t half) { work(half); });
}

// Lays the children of every node out together, newest first: a counting
// sort of the nodes by parent, taken from the newest node down. The nodes are
// then copied in the order they were made, which reads their table and the
// map from front to back: each goes to its place in the walk, its name into
// one packed store. The root's children are found from hroot.
void lay_out_children()
{
    set_alloc_site(136, 136);
    huge_array<std::uint32_t> ends;
    ends.assign_zero(static_cast<std::size_t>(node_count) + 1);
    for (std::uint32_t v = 1; v < node_count; ++v)
        ++ends[nodes[v].parent + 1];
    for (std::uint32_t v = 1; v <= node_count; ++v)
        ends[v] += ends[v - 1];
    // ends[p] is where the children of p begin; placing moves it to their end.
    huge_array<std::uint32_t> place;
    place.assign_zero(node_count);
    for (std::uint32_t v = node_count - 1; v >= 1; --v)
        place[v] = ends[nodes[v].parent]++;
    hroot.kids_begin = 0;
    hroot.kids_end = ends[0];
    // The child table is done with: its storage, already at hand, takes
    // the walk's nodes.
    walk_nodes.adopt(child_table);
    child_size = 0;
    walk_nodes.reserve(node_count);
    // The two halves of each pass on two threads when one can be had: they
    // touch different nodes.
    std::size_t name_bytes[2] = {0, 0};
    const std::uint32_t middle = node_count / 2 + 1;
    in_two_halves([&](int half) {
        const std::uint32_t from = half == 0 ? 1 : middle;
        const std::uint32_t to = half == 0 ? std::min(middle, node_count) : node_count;
        std::size_t bytes = 0;
        for (std::uint32_t v = from; v < to; ++v) {
            const tree_node& node = nodes[v];
            bytes += node.name_length;
            walk_nodes[place[v]] = {node.name_text, ends[v - 1], ends[v], 0,
                                    node.name_length, node.type, node.gdg_suffix};
        }
        name_bytes[half] = bytes;
    });
    // The children of node p stand at [ends[p - 1], ends[p]): the runs of
    // children follow one another in the order of their parents.
    for (std::uint32_t p = node_count; p-- > 0;) {
        const std::uint32_t begin = p == 0 ? 0 : ends[p - 1];
        std::uint32_t next = ends[p];
        for (std::uint32_t k = ends[p]; k-- > begin;) {
            path_entry& node = walk_nodes[k];
            node.next_not_file = next;
            if (!(node.type == path_entry::FILE && node.kids_begin == node.kids_end))
                next = k;
        }
    }
    // The names, copied in the order of the walk, which then reads them from
    // front to back; each is asked for well before it is copied. The nodes
    // are done with, and their storage takes the names.
    walk_names.adopt(nodes);
    walk_names.reserve(name_bytes[0] + name_bytes[1] + 1);
    const std::uint32_t placed = node_count - 1;
    const std::uint32_t split = placed / 2;
    std::size_t first_half_bytes = 0;
    for (std::uint32_t k = 0; k < split; ++k)
        first_half_bytes += walk_nodes[k].name_length;
    in_two_halves([&](int half) {
        const std::uint32_t from = half == 0 ? 0 : split;
        const std::uint32_t to = half == 0 ? split : placed;
        char* names = walk_names.data() + (half == 0 ? 0 : first_half_bytes);
        for (std::uint32_t k = from; k < to; ++k) {
            if (k + 32 < to)
                __builtin_prefetch(walk_nodes[k + 32].name_text);
            path_entry& node = walk_nodes[k];
            std::memcpy(names, node.name_text, node.name_length);
            node.name_text = names;
            names += node.name_length;
        }
    });
}

bool children_laid_out = false;

}  // namespace

namespace {

// An empty tree, with room for about `entries` paths.
void reset_tree(std::size_t entries)
{
    hroot = path_entry{};
    walk_nodes.release();
    walk_names.release();
    children_laid_out = false;
    nodes.assign_zero(1024);
    node_count = 1;
    nodes[0].type = path_entry::DIR;
    // Room for a node per entry at first: most paths end in a file of their own.
    child_size = 0;
    child_table.release();
    table_make(std::max<std::size_t>(1024, (entries + 1) * 5 / 4 + 1), 142);
    dir_table.release();
    dir_mask = 0;
    dir_table_make(1024);
    dir_count = 0;
    dir_texts.release();
    dir_texts.reserve(std::size_t(1) << 16);
    dir_texts_size = 0;
}

// Adds the entries from `built` up to `to`; `built` follows each entry done.
std::size_t built = 0;
void add_entries(std::size_t to, look_ahead& ahead)
{
    for (std::size_t i = built; i < to; ++i) {
        filemap_entry& entry = filemap_list[i];
        if (in_tree(entry)) {
            ORV_TRACE("orv_create_pathnames pathname %.*s", static_cast<int>(entry.pathname().size()),
                      entry.pathname().data());
            add_pathname(entry, ahead.at(i));
        } else {
            ORV_TRACE("orv_create_pathnames skipping VS entry %.*s", static_cast<int>(entry.dataset().size()),
                      entry.dataset().data());
        }
        built = i + 1;
        // The entry's place in the look-ahead is free again.
        if (i + look_ahead::far < to)
            ahead.prepare(i + look_ahead::far);
        if (i + look_ahead::near < to)
            ahead.approach(i + look_ahead::near);
    }
}

}  // namespace

void orv_create_pathnames()
{
    ORV_TRACE("orv_create_pathnames begin");
    built = 0;
    reset_tree(filemap_list.size());
    look_ahead ahead;
    add_entries(filemap_list.size(), ahead);
    ORV_TRACE("orv_create_pathnames return OK");
}

void orv_file_check_print_dirs(const char* previousdir, path_entry* curr_path_entry, int mode)
{
    ORV_TRACE("orv_file_check_print_dirs begin mode=%d", mode);
    if (curr_path_entry == nullptr) {
        ORV_TRACE("orv_file_check_print_dirs return OK");
        return;
    }
    if (!children_laid_out) {
        lay_out_children();
        children_laid_out = true;
    }
    set_alloc_site(136, 136);
    const bool root = curr_path_entry == &hroot;
    const path_entry& first = *curr_path_entry;
    if (root)
        out_write(mode == 1 ? list_of_files : list_of_directories);
    const bool dirs = mode == 2;

    // The walk keeps one path and a stack of the nodes whose children are
    // being visited: a path of a thousand components must not cost a
    // thousand nested calls.
    std::string path;
    bool has_path = false;
    if (!root) {
        if (previousdir != nullptr)
            path = std::string(previousdir) + "/";
        path += first.name();
        has_path = true;
    }
    struct frame {
        std::uint32_t next;  // the next child to visit
        std::uint32_t end;
        std::size_t length;  // the length of the parent's path
        bool has_path;       // false for the children of the root
    };
    std::vector<frame> stack;
    if (first.kids_begin != first.kids_end)
        stack.push_back({first.kids_begin, first.kids_end, path.size(), has_path});
    else if (has_path)
        print_leaf(first, path, dirs);
    while (!stack.empty()) {
        frame& top = stack.back();
        if (top.next == top.end) {
            stack.pop_back();
            continue;
        }
        const std::uint32_t k = top.next++;
        const path_entry& node = walk_nodes[k];
        const bool leaf = node.kids_begin == node.kids_end;
        path.resize(top.length);
        if (leaf && node.type == path_entry::FILE && top.has_path) {
            if (dirs) {
                // A file's directory line is its parent's path, and the files
                // right after it would only repeat it - unless it is empty,
                // which is never taken for a repeat.
                print_dir_line(path);
                if (!path.empty())
                    top.next = node.next_not_file;
            } else {
                // Its file line, from its parent's path and its name.
                out_write_path_line(path, node.name(), node.gdg_suffix ? "_00\n" : "\n");
            }
            continue;
        }
        if (top.has_path)
            path += '/';
        path += node.name();
        if (!leaf)
            stack.push_back({node.kids_begin, node.kids_end, path.size(), true});
        else
            print_leaf(node, path, dirs);
    }

    if (root)
        out_write(list_end);
    ORV_TRACE("orv_file_check_print_dirs return OK");
}
