// The five kinds: File_Map lines, GDG table lines, record descriptor table
// lines, the CEDA table and the FCT table, each in the form trel reads,
// from the definitions the inputs gave. Generations fold into their base,
// duplicates are written once, and whatever a form cannot hold is left out
// with a warning that names where it stood.
#include <cctype>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "filemap_entry.h"
#include "import.h"
#include "options.h"
#include "template.h"

namespace {

const char* where(const import_pos& p)
{
    return p.input->name.c_str();
}

// The mapped path that trel -F TEMPLATE gives an entry of this name: the
// same engine, on an entry made for the purpose.
class path_maker {
public:
    explicit path_maker(const std::string& tmpl) { h_modify_FILENAME = tmpl; }
    std::string operator()(std::string_view name)
    {
        line_.assign(name);
        line_ += ";;FS;;;0;\n";
        // The entry's scans may read a window past its text.
        line_.append(64, '\0');
        filemap_entry e;
        e.line = line_.data();
        e.length[FIELD_DATASET] = static_cast<std::uint16_t>(name.size());
        e.length[FIELD_TYPE] = 2;
        e.length[FIELD_GDGNUM] = 1;
        e.room = static_cast<std::uint16_t>(name.size() + 10);
        rebuild_pathname(templates_, e);
        std::string path(e.pathname());
        forget_entry_splits();
        return path;
    }

private:
    change_templates templates_;
    std::string line_;
};

bool fits_field(std::string_view v, std::size_t limit)
{
    return v.size() <= limit && v.find_first_of(";\n\r") == std::string_view::npos;
}

bool is_file_name(std::string_view f)
{
    if (f.empty() || f.size() > 8)
        return false;
    for (char c : f) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '@' && c != '#' && c != '$')
            return false;
    }
    return true;
}

// The map's GDG number and the GDG table hold two digits.
const long max_gdg_limit = 99;

// The datasets as the kinds see them: sizes through the clusters' DATA
// components, generations folded, names checked, each name once; with
// `limits`, a GDG base whose limit the map and the GDG table cannot hold is
// left out.
std::vector<dataset_def*> distinct_datasets(import_result& r, bool limits)
{
    std::unordered_map<std::string_view, const import_result::component*> components;
    for (const auto& c : r.components)
        components.emplace(c.name, &c);
    std::unordered_set<std::string_view> bases;
    for (auto& d : r.datasets) {
        if (d.kind == dataset_kind::gdg_base)
            bases.insert(d.name);
        if (d.kind == dataset_kind::cluster && !d.data_component.empty()) {
            auto it = components.find(d.data_component);
            if (it != components.end()) {
                d.avg = it->second->avg;
                d.max = it->second->max;
            }
        }
    }
    std::vector<dataset_def*> kept;
    std::unordered_map<std::string_view, dataset_def*> seen;
    for (auto& d : r.datasets) {
        if (d.kind == dataset_kind::nonvsam) {
            std::string_view base = generation_base(d.name);
            if (!base.empty() && bases.count(base) != 0)
                continue;
        }
        if (!is_dataset_name(d.name)) {
            import_left(import_format(102, where(d.pos), d.pos.line, d.name.c_str()));
            continue;
        }
        auto [it, fresh] = seen.emplace(d.name, &d);
        if (fresh) {
            if (limits && d.kind == dataset_kind::gdg_base && d.limit > max_gdg_limit) {
                import_left(import_format(101, where(d.pos), d.pos.line, d.name.c_str(), d.limit));
                continue;
            }
            kept.push_back(&d);
            continue;
        }
        dataset_def& first = *it->second;
        if (first.kind == dataset_kind::gdg_base && d.kind == dataset_kind::gdg_base && first.limit != d.limit) {
            import_left(import_format(103, where(d.pos), d.pos.line, d.name.c_str(), d.limit, first.limit,
                                      where(first.pos), first.pos.line));
            continue;
        }
        // A name list shows a library or a generation data group by a
        // later line's member or relative generation.
        if (first.kind == dataset_kind::nonvsam &&
            (d.kind == dataset_kind::library || d.kind == dataset_kind::gdg_base))
            first.kind = d.kind;
    }
    return kept;
}

std::string map_text(const import_options& o, const std::vector<dataset_def*>& datasets, import_counts& counts)
{
    path_maker path(o.path_template);
    std::string out;
    for (const dataset_def* d : datasets) {
        std::string gdg = "0";
        if (d->kind == dataset_kind::gdg_base && d->limit >= 0)
            gdg = std::to_string(d->limit);
        static const csv_fields none;
        const csv_fields& own = d->own ? *d->own : none;
        std::string catalog = o.has_catalog ? o.catalog : d->catalog;
        if (!own.catalog.empty())
            catalog = own.catalog;
        else if (!o.has_catalog && catalog.size() > field_limit[FIELD_CATALOG])
            import_fail(import_format(125, catalog.c_str()));
        if (d->kind == dataset_kind::library)
            catalog = "__LIB";
        std::string type = d->kind == dataset_kind::cluster || d->kind == dataset_kind::path ? "VS" : "FS";
        if (!own.type.empty())
            type = own.type;
        if (!own.gdg.empty())
            gdg = own.gdg;
        const struct {
            const char* field;
            const std::string& value;
            std::size_t limit;
        } fields[] = {{"catalog", catalog, field_limit[FIELD_CATALOG]},
                   {"type", type, field_limit[FIELD_TYPE]},
                   {"path", own.mapped_path, field_limit[FIELD_PATHNAME]},
                   {"recproperty", own.recproperty, field_limit[FIELD_RECPROPERTY]},
                   {"gdg", gdg, field_limit[FIELD_GDGNUM]}};
        bool fits = true;
        for (const auto& f : fields) {
            if (fits && !fits_field(f.value, f.limit)) {
                import_left(import_format(108, where(d->pos), d->pos.line, d->name.c_str(), f.field, f.value.c_str()));
                fits = false;
            }
        }
        if (!fits)
            continue;
        out += d->name;
        out += ';';
        out += catalog;
        out += ';';
        out += type;
        out += ';';
        out += !own.mapped_path.empty() ? own.mapped_path : path(d->name);
        out += ';';
        out += own.recproperty;
        out += ';';
        out += gdg;
        out += ";\n";
        ++counts.datasets;
        if (d->kind == dataset_kind::gdg_base)
            ++counts.gdg_bases;
    }
    return out;
}

std::string gdg_text(const std::vector<dataset_def*>& datasets, import_counts& counts)
{
    std::string out;
    for (const dataset_def* d : datasets) {
        if (d->kind != dataset_kind::gdg_base)
            continue;
        ++counts.gdg_bases;
        if (d->limit < 0) {
            import_left(import_format(109, where(d->pos), d->pos.line, d->name.c_str()));
            continue;
        }
        out += d->name + ' ' + std::to_string(d->limit) + '\n';
        ++counts.datasets;
    }
    return out;
}

std::string rec_text(const std::vector<dataset_def*>& datasets, import_counts& counts)
{
    std::string out;
    for (const dataset_def* d : datasets) {
        if (d->kind == dataset_kind::gdg_base)
            ++counts.gdg_bases;
        if (d->kind != dataset_kind::cluster)
            continue;
        if (d->avg <= 0 || d->max <= 0) {
            import_left(import_format(104, where(d->pos), d->pos.line, d->name.c_str()));
            continue;
        }
        out += d->name + (d->avg == d->max ? " F " : " V ") + std::to_string(d->max) + '\n';
        ++counts.datasets;
    }
    return out;
}

// The operand line of an FCT macro, continued by the mark in column 72.
void fct_line(std::string& out, const std::string& text, bool continued)
{
    out += text;
    if (continued) {
        out.append(text.size() < 71 ? 71 - text.size() : 1, ' ');
        out += 'X';
    }
    out += '\n';
}

std::string files_text(import_kind kind, import_result& r, import_counts& counts)
{
    std::string out;
    if (kind == import_kind::fct)
        fct_line(out, "         DFHFCT TYPE=INITIAL", false);
    std::unordered_set<std::string> seen;
    for (const file_def& f : r.files) {
        if (f.remote) {
            import_left(import_format(105, where(f.pos), f.pos.line, f.file.c_str()));
            continue;
        }
        if (f.dsname.empty()) {
            import_left(import_format(106, where(f.pos), f.pos.line, f.file.c_str()));
            continue;
        }
        if (f.file.empty()) {
            import_left(import_format(107, where(f.pos), f.pos.line, f.dsname.c_str()));
            continue;
        }
        if (!is_file_name(f.file)) {
            import_left(import_format(110, where(f.pos), f.pos.line, f.file.c_str()));
            continue;
        }
        if (!is_dataset_name(f.dsname)) {
            import_left(import_format(102, where(f.pos), f.pos.line, f.dsname.c_str()));
            continue;
        }
        if (!seen.insert(f.file + ' ' + f.dsname).second)
            continue;
        ++counts.files;
        if (kind == import_kind::ceda) {
            out += "FILE(" + f.file + ")\nDSNAME(" + f.dsname + ")\n";
        } else {
            fct_line(out, "         DFHFCT TYPE=FILE,", true);
            fct_line(out, "               DATASET=" + f.file + ",", true);
            fct_line(out, "               DSNAME=" + f.dsname, false);
        }
    }
    if (kind == import_kind::fct) {
        fct_line(out, "         DFHFCT TYPE=FINAL", false);
        fct_line(out, "         END", false);
    }
    return out;
}

}  // namespace

std::string write_kind(const import_options& options, import_result& result, import_counts& counts)
{
    switch (options.kind) {
    case import_kind::map:
        return map_text(options, distinct_datasets(result, true), counts);
    case import_kind::gdg:
        return gdg_text(distinct_datasets(result, true), counts);
    case import_kind::rec:
        return rec_text(distinct_datasets(result, false), counts);
    case import_kind::ceda:
    case import_kind::fct:
        break;
    }
    return files_text(options.kind, result, counts);
}
