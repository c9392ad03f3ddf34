#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "filemap.h"
#include "steps.h"

struct path_entry {
    static constexpr int DIR = 0;
    static constexpr int FILE = 1;

    int type = DIR;
    // 1 + the number of this node's child index; 0 while its list is short.
    std::uint32_t index = 0;
    // A view into the creating entry's pathname, which lives until exit.
    std::string_view name;
    path_entry* sibling = nullptr;
    path_entry* child = nullptr;
    filemap_entry* entry = nullptr;
};

path_entry hroot;

namespace {

// Nodes are carved from large blocks: a million small allocations would cost
// more in bookkeeping than the nodes themselves.
const std::size_t nodes_per_block = 4096;
std::vector<std::unique_ptr<path_entry[]>> node_blocks;
std::size_t nodes_left = 0;

path_entry* new_node(int site)
{
    if (nodes_left == 0) {
        set_alloc_site(site, site);
        node_blocks.emplace_back(new path_entry[nodes_per_block]);
        nodes_left = nodes_per_block;
    }
    return &node_blocks.back()[nodes_per_block - nodes_left--];
}

// Short child lists are searched along `sibling`; a longer one gets an open
// addressing table by name, so that a directory of many files is filled in
// linear time. The list itself keeps the order of creation.
const std::size_t short_list = 8;

struct child_index {
    std::vector<path_entry*> slots;
    std::size_t used = 0;
};
std::vector<child_index> child_indexes;

std::size_t name_hash(std::string_view name)
{
    return std::hash<std::string_view>{}(name);
}

void index_insert(child_index& ix, path_entry* node)
{
    const std::size_t mask = ix.slots.size() - 1;
    std::size_t i = name_hash(node->name) & mask;
    while (ix.slots[i] != nullptr)
        i = (i + 1) & mask;
    ix.slots[i] = node;
    ++ix.used;
}

void index_resize(child_index& ix, std::size_t size)
{
    std::vector<path_entry*> old(size, nullptr);
    old.swap(ix.slots);
    ix.used = 0;
    for (path_entry* node : old) {
        if (node != nullptr)
            index_insert(ix, node);
    }
}

// The child of `parent` named `name`, or null; `length` gets the length of
// the list when it was walked.
path_entry* find_child(const path_entry* parent, std::string_view name, std::size_t& length)
{
    length = 0;
    if (parent->index != 0) {
        const child_index& ix = child_indexes[parent->index - 1];
        const std::size_t mask = ix.slots.size() - 1;
        for (std::size_t i = name_hash(name) & mask; ix.slots[i] != nullptr; i = (i + 1) & mask) {
            if (ix.slots[i]->name == name)
                return ix.slots[i];
        }
        return nullptr;
    }
    for (path_entry* c = parent->child; c != nullptr; c = c->sibling, ++length) {
        if (c->name == name)
            return c;
    }
    return nullptr;
}

// Puts a new node at the head of the parent's list.
path_entry* add_child(path_entry* parent, std::string_view name, int type, filemap_entry* entry,
                      std::size_t length, int site)
{
    path_entry* node = new_node(site);
    node->type = type;
    node->name = name;
    node->entry = entry;
    node->sibling = parent->child;
    parent->child = node;
    if (parent->index != 0) {
        child_index& ix = child_indexes[parent->index - 1];
        if (2 * (ix.used + 1) > ix.slots.size()) {
            set_alloc_site(site, site);
            index_resize(ix, 2 * ix.slots.size());
        }
        index_insert(ix, node);
    } else if (length + 1 > short_list) {
        set_alloc_site(site, site);
        child_indexes.emplace_back();
        parent->index = static_cast<std::uint32_t>(child_indexes.size());
        child_index& ix = child_indexes.back();
        ix.slots.assign(4 * short_list, nullptr);
        for (path_entry* c = parent->child; c != nullptr; c = c->sibling)
            index_insert(ix, c);
    }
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

void add_last_component(path_entry* parent, std::string_view name, filemap_entry& entry)
{
    std::size_t length;
    path_entry* found = find_child(parent, name, length);
    const bool library = entry.is_library();
    if (found == nullptr) {
        add_child(parent, name, library ? path_entry::DIR : path_entry::FILE, &entry, length, 149);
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

void add_pathname(filemap_entry& entry)
{
    const std::string_view path = entry.pathname();
    path_entry* parent = &hroot;
    std::size_t start = 0;
    // Every "/" ends a component, so empty components count.
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         start = slash + 1, slash = path.find('/', start)) {
        const std::string_view name = path.substr(start, slash - start);
        std::size_t length;
        path_entry* found = find_child(parent, name, length);
        if (found == nullptr) {
            parent = add_child(parent, name, path_entry::DIR, &entry, length, 142);
        } else {
            if (found->type == path_entry::FILE) {
                ORV_TRACE("orv_create_pathnames message 141");
                write_conflict(141, name, *found->entry, entry);
                found->type = path_entry::DIR;
                found->entry = &entry;
            }
            parent = found;
        }
    }
    add_last_component(parent, path.substr(start), entry);
}

std::string previous_dir_printed;
std::string previous_file_printed;

const char list_of_files[] =
    "#----------------------- List of files -----------------------------------------\n";
const char list_of_directories[] =
    "#----------------------- List of directories -----------------------------------\n";
const char list_end[] =
    "#-------------------------------------------------------------------------------\n";

void print_leaf(const path_entry* node, std::string_view path, int mode)
{
    if (mode == 1) {
        if (node->type != path_entry::FILE)
            return;
        if (!previous_file_printed.empty() && previous_file_printed == path) {
            ORV_TRACE("orv_file_check_print_dirs file %s already printed", previous_file_printed.c_str());
            return;
        }
        out_write(path);
        if (node->entry->gdgnum() != "0")
            out_write("_00");
        out_char('\n');
        previous_file_printed.assign(path);
        return;
    }
    std::string_view dir = path;
    if (node->type == path_entry::FILE) {
        auto slash = dir.rfind('/');
        if (slash != std::string_view::npos)
            dir = dir.substr(0, slash);
    }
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
    nodes_left = 0;
    child_indexes.clear();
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
    if (root)
        out_write(mode == 1 ? list_of_files : list_of_directories);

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
        print_leaf(curr_path_entry, path, mode);
    while (!stack.empty()) {
        frame& top = stack.back();
        const path_entry* node = top.next;
        if (node == nullptr) {
            stack.pop_back();
            continue;
        }
        top.next = node->sibling;
        path.resize(top.length);
        if (top.has_path)
            path += '/';
        path += node->name;
        if (node->child != nullptr)
            stack.push_back({node->child, path.size(), true});
        else
            print_leaf(node, path, mode);
    }

    if (root)
        out_write(list_end);
    ORV_TRACE("orv_file_check_print_dirs return OK");
}
