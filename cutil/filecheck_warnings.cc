// The integrity check's first step: the tree built, and the warning blocks
// of its conflicts written in the order the entries met them.
#include "filecheck.h"

#include <memory>
#include <string>
#include <string_view>

#include "console.h"
#include "filecheck_tree.h"
#include "filemap.h"

using namespace tree_parts;

namespace {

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
