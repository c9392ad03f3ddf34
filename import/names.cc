// A plain list of dataset names, one a line, as taken from jobs: members
// and relative generations fold into their base, temporary (&&) and
// unresolved symbolic (&NAME) names are skipped and counted.
#include <cctype>
#include <string>

#include "import.h"

namespace {

bool is_relative_generation(std::string_view g)
{
    if (g.empty())
        return false;
    std::size_t i = (g[0] == '+' || g[0] == '-') ? 1 : 0;
    if (i == g.size())
        return false;
    for (; i < g.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(g[i])))
            return false;
    }
    return true;
}

}  // namespace

void read_names(const import_input& in, import_result& out)
{
    const std::string_view text = in.text;
    int lineno = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::string_view line = line_at(text, at);
        ++lineno;
        std::size_t b = line.find_first_not_of(" \t");
        if (b == std::string_view::npos || line[b] == '#')
            continue;
        std::size_t e = line.find_first_of(" \t", b);
        std::string_view name = line.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b);
        if (name.find('&') != std::string_view::npos) {
            ++out.skipped;
            continue;
        }
        dataset_def d;
        d.pos = {&in, lineno};
        d.kind = dataset_kind::nonvsam;
        if (name.size() > 2 && name.back() == ')') {
            std::size_t open = name.find('(');
            if (open != std::string_view::npos) {
                std::string_view inner = name.substr(open + 1, name.size() - open - 2);
                if (is_relative_generation(inner)) {
                    d.kind = dataset_kind::gdg_base;
                    name = name.substr(0, open);
                } else if (is_dataset_name(inner) && inner.find('.') == std::string_view::npos) {
                    d.kind = dataset_kind::library;
                    name = name.substr(0, open);
                }
            }
        }
        d.name = std::string(name);
        out.datasets.push_back(std::move(d));
    }
}
