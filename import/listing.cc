// The catalog listing (the LISTCAT ... ALL report): its NONVSAM, CLUSTER,
// GDG BASE and PATH entries, their catalog, a GDG base's LIMIT and the
// record size of a cluster's DATA component.
#include <cstring>
#include <string>

#include "import.h"
#include "listing_entry.h"

namespace {

// The number behind a field's hyphens, "LIMIT------------------5", found
// anywhere in the line; -1 when the line has no such field.
long field_number(std::string_view line, std::string_view key)
{
    std::size_t at = line.find(key);
    if (at == std::string_view::npos)
        return -1;
    std::size_t i = at + key.size();
    while (i < line.size() && (line[i] == '-' || line[i] == ' '))
        ++i;
    long n = -1;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
        n = (n < 0 ? 0 : n * 10) + (line[i] - '0');
        if (n > 1000000000)
            break;
        ++i;
    }
    return n;
}

// The name behind "IN-CAT ---" or "LISTING FROM CATALOG --".
std::string_view name_after_rule(std::string_view line, std::size_t from)
{
    std::size_t i = from;
    while (i < line.size() && (line[i] == ' ' || line[i] == '-'))
        ++i;
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ')
        ++end;
    return line.substr(i, end - i);
}

}  // namespace

bool listing_entry_line(std::string_view line, listing_type& type, std::string_view& name)
{
    if (line.size() < 12)
        return false;
    std::size_t i = 0;
    if (line[0] == '0' || line[0] == '-' || line[0] == '+')
        i = 1;
    while (i < line.size() && line[i] == ' ')
        ++i;
    // The type's first letter and the rule behind its word, before any
    // comparison: nearly every line of a report fails here.
    switch (line[i]) {
    case 'N': case 'C': case 'D': case 'I': case 'G': case 'P': case 'A': case 'U':
        break;
    default:
        return false;
    }
    std::size_t j = line.find(' ', i);
    if (j == std::string_view::npos)
        return false;
    std::string_view word = line.substr(i, j - i);
    if (word == "GDG" && line.substr(j, 6) == " BASE ") {
        j += 5;
        word = line.substr(i, j - i);
    }
    while (j < line.size() && line[j] == ' ')
        ++j;
    std::size_t dashes = j;
    while (j < line.size() && line[j] == '-')
        ++j;
    if (j - dashes < 3 || j >= line.size() || line[j] != ' ')
        return false;
    struct known {
        std::string_view word;
        listing_type type;
    };
    static const known types[] = {
        {"NONVSAM", listing_type::nonvsam}, {"CLUSTER", listing_type::cluster},
        {"DATA", listing_type::data},       {"INDEX", listing_type::index},
        {"GDG BASE", listing_type::gdg_base}, {"PATH", listing_type::path},
        {"AIX", listing_type::aix},         {"ALIAS", listing_type::other},
        {"USERCATALOG", listing_type::other}, {"PAGESPACE", listing_type::other},
    };
    for (const known& k : types) {
        if (word != k.word)
            continue;
        while (j < line.size() && line[j] == ' ')
            ++j;
        std::size_t end = j;
        while (end < line.size() && line[end] != ' ')
            ++end;
        if (end == j)
            return false;
        type = k.type;
        name = line.substr(j, end - j);
        return true;
    }
    return false;
}

void read_listing(const import_input& in, import_result& out)
{
    const std::string_view text = in.text;
    enum class current { none, dataset, cluster, component, other } cur = current::none;
    std::size_t index = 0;  // of the current dataset or component
    bool want_limit = false, want_sizes = false;
    std::string catalog;  // the report's, for entries without IN-CAT
    std::size_t at = 0;
    int lineno = 0;
    while (at < text.size()) {
        std::string_view line = line_at(text, at);
        ++lineno;
        if (line.empty())
            continue;
        // A page header belongs to no entry: the entry goes on behind it.
        if (line[0] == '1')
            continue;
        std::size_t i = (line[0] == '0' || line[0] == '-' || line[0] == '+') ? 1 : 0;
        while (i < line.size() && line[i] == ' ')
            ++i;
        if (i == line.size())
            continue;
        const std::string_view rest = line.substr(i);
        listing_type type;
        std::string_view name;
        if (listing_entry_line(line, type, name)) {
            want_limit = want_sizes = false;
            dataset_def d;
            d.name = std::string(name);
            d.pos = {&in, lineno};
            d.catalog = catalog;
            switch (type) {
            case listing_type::nonvsam:
                d.kind = dataset_kind::nonvsam;
                break;
            case listing_type::cluster:
                d.kind = dataset_kind::cluster;
                break;
            case listing_type::path:
                d.kind = dataset_kind::path;
                break;
            case listing_type::gdg_base:
                d.kind = dataset_kind::gdg_base;
                want_limit = true;
                break;
            case listing_type::data:
                cur = current::component;
                index = out.components.size();
                out.components.push_back({std::string(name), -1, -1});
                want_sizes = true;
                continue;
            default:
                // Index components, alternate indexes, aliases and catalogs
                // are not entries of the map.
                cur = current::other;
                continue;
            }
            cur = d.kind == dataset_kind::cluster ? current::cluster : current::dataset;
            index = out.datasets.size();
            out.datasets.push_back(std::move(d));
            continue;
        }
        switch (rest[0]) {
        case 'I':
            if ((cur == current::dataset || cur == current::cluster) && rest.substr(0, 7) == "IN-CAT ")
                out.datasets[index].catalog = std::string(name_after_rule(rest, 6));
            break;
        case 'D':
            // The cluster's association with its own DATA component.
            if (cur == current::cluster && rest.substr(0, 6) == "DATA--")
                out.datasets[index].data_component = std::string(name_after_rule(rest, 4));
            break;
        case 'L':
            if (rest.substr(0, 21) == "LISTING FROM CATALOG ") {
                catalog = std::string(name_after_rule(rest, 20));
                continue;
            }
            break;
        case 'T':
            if (rest.substr(0, 35) == "THE NUMBER OF ENTRIES PROCESSED WAS") {
                cur = current::none;
                want_limit = want_sizes = false;
                continue;
            }
            break;
        default:
            break;
        }
        if (want_limit) {
            long n = field_number(rest, "LIMIT-");
            if (n >= 0) {
                out.datasets[index].limit = n;
                want_limit = false;
            }
        } else if (want_sizes) {
            auto& c = out.components[index];
            if (c.avg < 0)
                c.avg = field_number(rest, "AVGLRECL-");
            if (c.max < 0)
                c.max = field_number(rest, "MAXLRECL-");
            want_sizes = c.avg < 0 || c.max < 0;
        }
    }
}
