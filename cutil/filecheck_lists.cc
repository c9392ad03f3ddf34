// The directory and file lists of the integrity check: the leaves of the
// path tree in the order of its walk, cut into runs of children between
// subdirectories; the walk and the lines are made in pieces, and the run
// writes the lines in order.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "filecheck_tree.h"
#include "filemap.h"
#include "parallel.h"

using namespace tree_parts;

namespace {

// The runs of directory d and of everything below it, in the order of the walk.
void add_runs(const path_tree& tree, std::uint32_t d, std::vector<leaf_run>& out)
{
    struct frame {
        std::uint32_t dir;
        std::uint32_t next;  // the next child
        std::uint32_t end;
        std::uint32_t subdir;  // the next subdirectory
        std::uint32_t subdirs_end;
    };
    auto frame_of = [&tree](std::uint32_t dir) {
        const dir_layout& l = tree.layout[dir];
        return frame{dir, l.child_begin, l.child_begin + l.child_count, l.subdir_begin, l.subdir_begin + l.subdir_count};
    };
    std::vector<frame> stack;
    stack.push_back(frame_of(d));
    while (!stack.empty()) {
        const frame top = stack.back();
        if (top.subdir == top.subdirs_end) {
            if (top.next < top.end)
                out.push_back({top.dir, top.next, top.end});
            stack.pop_back();
            continue;
        }
        const subdir_place place = tree.subdir_places[top.subdir];
        if (place.at > top.next)
            out.push_back({top.dir, top.next, place.at});
        stack.back().next = place.at + 1;
        stack.back().subdir = top.subdir + 1;
        stack.push_back(frame_of(place.dir));
    }
}

// The walk is cut into the runs and the subtrees of the top levels, as many
// as its pieces take, and the subtrees are walked at once.
void make_runs(path_tree& tree)
{
    const std::size_t pieces = pieces_for(work_kind::tree_entries, filemap_list.size());
    // A subtree is a run whose end is none.
    std::vector<leaf_run> top = {{0, 0, none}};
    for (int level = 0; level < 64; ++level) {
        std::size_t subtrees = 0;
        for (const leaf_run& r : top)
            subtrees += r.end == none;
        if (subtrees == 0 || pieces_for(work_kind::tree_subtrees, subtrees) >= pieces)
            break;
        std::vector<leaf_run> next;
        for (const leaf_run& r : top) {
            if (r.end != none) {
                next.push_back(r);
                continue;
            }
            const dir_layout& l = tree.layout[r.dir];
            std::uint32_t at = l.child_begin;
            for (std::uint32_t i = 0; i < l.subdir_count; ++i) {
                const subdir_place place = tree.subdir_places[l.subdir_begin + i];
                if (place.at > at)
                    next.push_back({r.dir, at, place.at});
                next.push_back({place.dir, 0, none});
                at = place.at + 1;
            }
            if (at < l.child_begin + l.child_count)
                next.push_back({r.dir, at, l.child_begin + l.child_count});
        }
        top.swap(next);
    }
    const std::size_t count = pieces_for(work_kind::tree_subtrees, top.size());
    std::vector<std::vector<leaf_run>> parts(count);
    run_pieces(count, [&](std::size_t k) {
        const auto [from, to] = piece_of(0, top.size(), count, k);
        for (std::size_t i = from; i < to; ++i) {
            if (top[i].end == none)
                add_runs(tree, top[i].dir, parts[k]);
            else
                parts[k].push_back(top[i]);
        }
    });
    tree.runs.clear();
    for (const auto& part : parts)
        tree.runs.insert(tree.runs.end(), part.begin(), part.end());
}

// The leaves from run `run` at `offset` on, `leaves` of them, as the lines
// of one list.
struct list_piece {
    std::size_t run;
    std::size_t offset;
    std::size_t leaves;
};

struct list_text {
    std::string text;
    std::string_view first_line;  // the first line written, if any
    std::string_view last_line;
};

void put_line(list_text& out, std::string_view line, std::string_view end)
{
    if (out.text.empty())
        out.first_line = line;
    out.text.append(line);
    out.text.append(end);
    out.last_line = line;
}

// The file lines of the leaves of a piece.
void write_file_lines(const path_tree& tree, const list_piece& piece, list_text& out)
{
    // The files of the piece, whose entries lie all over the list and
    // whose lines lie all over the map: both are asked for some files ahead.
    std::vector<std::uint32_t> files;
    files.reserve(piece.leaves);
    std::size_t r = piece.run;
    std::size_t k = piece.leaves > 0 ? tree.runs[r].begin + piece.offset : 0;
    for (std::size_t left = piece.leaves; left > 0; --left) {
        while (k == tree.runs[r].end)
            k = tree.runs[++r].begin;
        const std::uint32_t child = tree.children[k++];
        if (!(child & library_child))
            files.push_back(child);
    }
    out.text.reserve(files.size() * 64);
    constexpr std::size_t entry_ahead = 24;
    constexpr std::size_t line_ahead = 12;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i + entry_ahead < files.size())
            __builtin_prefetch(&filemap_list[files[i + entry_ahead]]);
        if (i + line_ahead < files.size()) {
            const filemap_entry& later = filemap_list[files[i + line_ahead]];
            __builtin_prefetch(later.pathname().data());
            __builtin_prefetch(later.gdgnum().data());
        }
        const filemap_entry& entry = filemap_list[files[i]];
        put_line(out, entry.pathname(), entry.gdgnum() != "0" ? "_00\n" : "\n");
    }
}

// The directory lines of the leaves of a piece: a file's directory line is
// its directory's path; a library's directory and a file directly under the
// root are listed whole. A line that repeats the one before it is left out.
void write_dir_lines(const path_tree& tree, const list_piece& piece, list_text& out)
{
    std::size_t r = piece.run;
    std::size_t k = piece.leaves > 0 ? tree.runs[r].begin + piece.offset : 0;
    std::string_view previous;
    for (std::size_t left = piece.leaves; left > 0; --left) {
        while (k == tree.runs[r].end)
            k = tree.runs[++r].begin;
        const std::uint32_t child = tree.children[k++];
        const std::uint32_t dir = tree.runs[r].dir;
        const std::string_view line = (child & library_child) || dir == 0
                                          ? filemap_list[child & child_number].pathname()
                                          : tree.dirs[dir].path();
        if (!previous.empty() &&
            ((previous.data() == line.data() && previous.size() == line.size()) || previous == line))
            continue;
        put_line(out, line, "\n");
        previous = line;
    }
}

// Leaves listed a batch at a time, so that their lines take little room.
constexpr std::size_t batch_leaves = std::size_t(1) << 19;

// Each batch of the leaves is cut into pieces whose lines are made at once,
// then written in order; a directory line that repeats the last one written
// is left out.
void write_list(path_tree& tree, bool dir_list)
{
    std::size_t leaves = 0;
    for (const leaf_run& r : tree.runs)
        leaves += r.end - r.begin;
    // Where the next piece starts: in run r, which the leaves before it
    // precede.
    std::size_t r = 0;
    std::size_t before = 0;
    std::vector<list_piece> pieces;
    std::vector<list_text> texts;
    for (std::size_t from = 0; from < leaves; from += batch_leaves) {
        const std::size_t to = std::min(leaves, from + batch_leaves);
        const std::size_t count = pieces_for(work_kind::tree_entries, to - from);
        pieces.clear();
        for (std::size_t k = 0; k < count; ++k) {
            const auto [begin, end] = piece_of(from, to, count, k);
            for (; r < tree.runs.size() && before + (tree.runs[r].end - tree.runs[r].begin) <= begin; ++r)
                before += tree.runs[r].end - tree.runs[r].begin;
            pieces.push_back({r, begin - before, end - begin});
        }
        texts.assign(count, list_text{});
        run_pieces(count, [&](std::size_t k) {
            if (dir_list)
                write_dir_lines(tree, pieces[k], texts[k]);
            else
                write_file_lines(tree, pieces[k], texts[k]);
        });
        for (const list_text& t : texts) {
            if (t.text.empty())
                continue;
            std::string_view text = t.text;
            if (dir_list && !tree.previous_dir_printed.empty() && tree.previous_dir_printed == t.first_line) {
                ORV_TRACE("orv_file_check_print_dirs directory %s already printed",
                          std::string(tree.previous_dir_printed).c_str());
                text.remove_prefix(t.first_line.size() + 1);
            }
            out_write(text);
            if (dir_list)
                tree.previous_dir_printed = t.last_line;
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

void orv_file_check_print_dirs(file_check& check, const char* previousdir, path_entry* curr_path_entry,
                               list_mode mode)
{
    (void)previousdir;
    ORV_TRACE("orv_file_check_print_dirs begin mode=%d", static_cast<int>(mode));
    if (curr_path_entry == nullptr) {
        ORV_TRACE("orv_file_check_print_dirs return OK");
        return;
    }
    set_alloc_site(136, 136);
    path_tree& tree = *check.tree;
    if (!tree.runs_made) {
        make_runs(tree);
        tree.runs_made = true;
    }
    out_write(mode == LIST_FILES ? list_of_files : list_of_directories);
    write_list(tree, mode == LIST_DIRECTORIES);
    out_write(list_end);
    ORV_TRACE("orv_file_check_print_dirs return OK");
}
