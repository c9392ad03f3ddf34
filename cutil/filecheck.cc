#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "filemap.h"
#include "options.h"
#include "steps.h"

struct path_entry {
    static constexpr int DIR = 0;
    static constexpr int FILE = 1;

    std::uint8_t type = DIR;
    // The file list shows this node with the "_00" of a generation data
    // group; kept here so the walk need not visit the entry.
    bool gdg_suffix = false;
    std::uint32_t parent = 0;  // number of the parent node; the root is 0
    // A view into the creating entry's pathname, which lives until exit.
    std::string_view name;
    path_entry* sibling = nullptr;
    path_entry* child = nullptr;
    filemap_entry* entry = nullptr;
};

path_entry hroot;

namespace {

// Nodes are carved from large blocks and known by number: a million small
// allocations would cost more in bookkeeping than the nodes themselves, and
// the block addresses never move.
const std::size_t block_shift = 12;
const std::size_t nodes_per_block = std::size_t(1) << block_shift;
std::vector<std::unique_ptr<path_entry[]>> node_blocks;
std::uint32_t node_count = 1;  // number 0 is the root

path_entry* node_at(std::uint32_t number)
{
    if (number == 0)
        return &hroot;
    return &node_blocks[number >> block_shift][number & (nodes_per_block - 1)];
}

path_entry* new_node(std::uint32_t& number, int site)
{
    number = node_count++;
    if ((number >> block_shift) >= node_blocks.size()) {
        set_alloc_site(site, site);
        node_blocks.emplace_back(new path_entry[nodes_per_block]);
    }
    return node_at(number);
}

// All children of all nodes are found through one open-addressing table keyed
// by parent and name; each slot keeps the key's hash, so a probe rarely has to
// look at a node. The child lists keep the order of creation.
struct child_slot {
    std::uint32_t hash = 0;
    std::uint32_t node = 0;  // 0: empty
};
std::vector<child_slot> child_table;
std::size_t child_mask = 0;

std::uint32_t child_hash(std::uint32_t parent, std::string_view name)
{
    return name_hash(name, parent);
}

void table_insert(std::uint32_t hash, std::uint32_t node)
{
    std::size_t i = hash & child_mask;
    while (child_table[i].node != 0)
        i = (i + 1) & child_mask;
    child_table[i] = {hash, node};
}

void table_grow(int site)
{
    set_alloc_site(site, site);
    std::vector<child_slot> old(child_table.empty() ? 1024 : 2 * child_table.size());
    old.swap(child_table);
    child_mask = child_table.size() - 1;
    for (const child_slot& slot : old) {
        if (slot.node != 0)
            table_insert(slot.hash, slot.node);
    }
}

// The child of `parent` named `name`, or null.
path_entry* find_child(std::uint32_t parent, std::string_view name, std::uint32_t hash, std::uint32_t& number)
{
    for (std::size_t i = hash & child_mask; child_table[i].node != 0; i = (i + 1) & child_mask) {
        if (child_table[i].hash != hash)
            continue;
        path_entry* node = node_at(child_table[i].node);
        if (node->parent == parent && node->name == name) {
            number = child_table[i].node;
            return node;
        }
    }
    return nullptr;
}

// Puts a new node at the head of the parent's list.
path_entry* add_child(std::uint32_t parent, std::string_view name, std::uint32_t hash, int type,
                      filemap_entry* entry, std::uint32_t& number, int site)
{
    if (2 * (node_count + 1) > child_table.size())
        table_grow(site);
    path_entry* node = new_node(number, site);
    path_entry* up = node_at(parent);
    node->type = static_cast<std::uint8_t>(type);
    node->gdg_suffix = entry->gdgnum() != "0";
    node->parent = parent;
    node->name = name;
    node->entry = entry;
    node->sibling = up->child;
    up->child = node;
    table_insert(hash, number);
    return node;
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

void add_last_component(std::uint32_t parent, std::string_view name, filemap_entry& entry)
{
    const std::uint32_t hash = child_hash(parent, name);
    std::uint32_t number;
    path_entry* found = find_child(parent, name, hash, number);
    const bool library = entry.is_library();
    if (found == nullptr) {
        add_child(parent, name, hash, library ? path_entry::DIR : path_entry::FILE, &entry, number, 149);
        return;
    }
    const filemap_entry& other = *found->entry;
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
    std::string_view dir;
    std::uint32_t hash = 0;
    std::uint32_t node = 0;
    bool used = false;
};
std::vector<dir_slot> dir_table;
std::size_t dir_count = 0;
std::vector<std::unique_ptr<char[]>> dir_texts;
char* dir_text_next = nullptr;
std::size_t dir_text_left = 0;

std::uint32_t dir_hash(std::string_view dir)
{
    return child_hash(UINT32_MAX, dir);
}

dir_slot& dir_find(std::string_view dir, std::uint32_t hash)
{
    const std::size_t mask = dir_table.size() - 1;
    std::size_t i = hash & mask;
    while (dir_table[i].used && (dir_table[i].hash != hash || dir_table[i].dir != dir))
        i = (i + 1) & mask;
    return dir_table[i];
}

void dir_remember(std::string_view dir, std::uint32_t hash, std::uint32_t node)
{
    if (2 * (dir_count + 1) > dir_table.size()) {
        set_alloc_site(142, 142);
        std::vector<dir_slot> old(dir_table.empty() ? 1024 : 2 * dir_table.size());
        old.swap(dir_table);
        for (const dir_slot& slot : old) {
            if (slot.used)
                dir_find(slot.dir, slot.hash) = slot;
        }
    }
    // The path is kept in one packed store: looking a directory up compares
    // with it, and the entries' own texts lie all over the map.
    if (dir_text_next == nullptr || dir_text_left < dir.size()) {
        dir_text_left = std::max<std::size_t>(dir.size(), std::size_t(1) << 20);
        dir_texts.emplace_back(new char[dir_text_left]);
        dir_text_next = dir_texts.back().get();
    }
    std::memcpy(dir_text_next, dir.data(), dir.size());
    dir_find(dir, hash) = {std::string_view(dir_text_next, dir.size()), hash, node, true};
    dir_text_next += dir.size();
    dir_text_left -= dir.size();
    ++dir_count;
}

void add_pathname(filemap_entry& entry)
{
    const std::string_view path = entry.pathname();
    const std::size_t last_slash = path.rfind('/');
    if (last_slash != std::string_view::npos && !dir_table.empty()) {
        const std::string_view dir = path.substr(0, last_slash);
        const dir_slot& known = dir_find(dir, dir_hash(dir));
        if (known.used) {
            add_last_component(known.node, path.substr(last_slash + 1), entry);
            return;
        }
    }
    std::uint32_t parent = 0;
    std::size_t start = 0;
    // Every "/" ends a component, so empty components count.
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         start = slash + 1, slash = path.find('/', start)) {
        const std::string_view name = path.substr(start, slash - start);
        const std::uint32_t hash = child_hash(parent, name);
        std::uint32_t number;
        path_entry* found = find_child(parent, name, hash, number);
        if (found == nullptr) {
            add_child(parent, name, hash, path_entry::DIR, &entry, number, 142);
        } else if (found->type == path_entry::FILE) {
            ORV_TRACE("orv_create_pathnames message 141");
            write_conflict(141, name, *found->entry, entry);
            found->type = path_entry::DIR;
            found->entry = &entry;
        }
        parent = number;
    }
    if (last_slash != std::string_view::npos) {
        const std::string_view dir = path.substr(0, last_slash);
        dir_remember(dir, dir_hash(dir), parent);
    }
    add_last_component(parent, path.substr(start), entry);
}

std::string previous_dir_printed;
std::string previous_file_printed;
std::string kept_file_list;
bool file_list_kept = false;

const char list_of_files[] =
    "#----------------------- List of files -----------------------------------------\n";
const char list_of_directories[] =
    "#----------------------- List of directories -----------------------------------\n";
const char list_end[] =
    "#-------------------------------------------------------------------------------\n";

void print_dir_line(std::string_view dir);

// The file line of a FILE leaf, written or, when the directory list is
// being printed first, kept for the file list.
void print_file_line(const path_entry* node, std::string_view path, std::string* kept)
{
    if (!previous_file_printed.empty() && previous_file_printed == path) {
        ORV_TRACE("orv_file_check_print_dirs file %s already printed", previous_file_printed.c_str());
        return;
    }
    std::string_view suffix = node->gdg_suffix ? "_00\n" : "\n";
    if (kept != nullptr) {
        kept->append(path);
        kept->append(suffix);
    } else {
        out_write(path);
        out_write(suffix);
    }
    previous_file_printed.assign(path);
}

void print_leaf(const path_entry* node, std::string_view path, bool dirs, std::string* files)
{
    if (files != nullptr || !dirs) {
        if (node->type == path_entry::FILE)
            print_file_line(node, path, files);
        if (!dirs)
            return;
    }
    std::string_view dir = path;
    if (node->type == path_entry::FILE) {
        auto slash = dir.rfind('/');
        if (slash != std::string_view::npos)
            dir = dir.substr(0, slash);
    }
    print_dir_line(dir);
}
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

}  // namespace

void orv_create_pathnames()
{
    ORV_TRACE("orv_create_pathnames begin");
    hroot = path_entry{};
    hroot.type = path_entry::DIR;
    hroot.name = "top";
    node_blocks.clear();
    node_count = 1;
    child_table.clear();
    table_grow(142);
    dir_table.assign(1024, dir_slot{});
    dir_count = 0;
    dir_texts.clear();
    dir_text_left = 0;
    for (auto& entry : filemap_list) {
        if (entry.type() == "VS") {
            ORV_TRACE("orv_create_pathnames skipping VS entry %.*s", static_cast<int>(entry.dataset().size()),
                      entry.dataset().data());
            continue;
        }
        ORV_TRACE("orv_create_pathnames pathname %.*s", static_cast<int>(entry.pathname().size()),
                  entry.pathname().data());
        add_pathname(entry);
    }
    ORV_TRACE("orv_create_pathnames return OK");
}

void orv_file_check_print_dirs(const char* previousdir, path_entry* curr_path_entry, int mode)
{
    ORV_TRACE("orv_file_check_print_dirs begin mode=%d", mode);
    if (curr_path_entry == nullptr) {
        ORV_TRACE("orv_file_check_print_dirs return OK");
        return;
    }
    set_alloc_site(136, 136);
    const bool root = curr_path_entry == &hroot;
    if (root && mode == 1 && file_list_kept) {
        // Made by the walk of the directory list, which visits every node
        // in the same order.
        out_write(list_of_files);
        out_write(kept_file_list);
        out_write(list_end);
        ORV_TRACE("orv_file_check_print_dirs return OK");
        return;
    }
    if (root)
        out_write(mode == 1 ? list_of_files : list_of_directories);
    const bool dirs = mode == 2;
    // When the file list follows, one walk makes both lists.
    std::string* files = nullptr;
    if (root && dirs && h_file_check_print_files) {
        files = &kept_file_list;
        file_list_kept = true;
        // A file's path is its mapped name: room for all of them at once.
        std::size_t size = 0;
        for (const auto& entry : filemap_list)
            size += entry.length[FIELD_PATHNAME] + 4;
        files->reserve(size);
    }

    // The walk keeps one path and a stack of the nodes whose children are
    // being visited: a path of a thousand components must not cost a
    // thousand nested calls.
    std::string path;
    bool has_path = false;
    if (!root) {
        if (previousdir != nullptr)
            path = std::string(previousdir) + "/";
        path += curr_path_entry->name;
        has_path = true;
    }
    struct frame {
        const path_entry* next;  // the next child to visit
        std::size_t length;      // the length of the parent's path
        bool has_path;           // false for the children of the root
    };
    std::vector<frame> stack;
    if (curr_path_entry->child != nullptr)
        stack.push_back({curr_path_entry->child, path.size(), has_path});
    else if (has_path)
        print_leaf(curr_path_entry, path, dirs, files);
    while (!stack.empty()) {
        frame& top = stack.back();
        const path_entry* node = top.next;
        if (node == nullptr) {
            stack.pop_back();
            continue;
        }
        top.next = node->sibling;
        path.resize(top.length);
        if (dirs && node->child == nullptr && node->type == path_entry::FILE && top.has_path) {
            // A file's directory line is its parent's path.
            print_dir_line(path);
            if (files == nullptr)
                continue;
            path += '/';
            path += node->name;
            print_file_line(node, path, files);
            continue;
        }
        if (top.has_path)
            path += '/';
        path += node->name;
        if (node->child != nullptr)
            stack.push_back({node->child, path.size(), true});
        else
            print_leaf(node, path, dirs, files);
    }

    if (root)
        out_write(list_end);
    ORV_TRACE("orv_file_check_print_dirs return OK");
}