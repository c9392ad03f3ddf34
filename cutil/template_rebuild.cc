// The dataset names and pathnames that a change rebuilds from its -D and
// -F templates.
#include "template_rebuild.h"

#include <string>

#include "console.h"
#include "name_split.h"
#include "options.h"

namespace {

const prepared_template& prepare(prepared_template& t, const std::string& value, change_option option)
{
    if (t.ready)
        return t;
    ORV_TRACE("prepare begin, -%c value %s", option, value.c_str());
    set_alloc_site(option == OPTION_D ? 80 : 96, static_cast<long>(value.size()) + 1);
    t.refs = parse_field_references(value, option);
    t.formatstr = build_format_string(value, option);
    for (int form = 0; form < WHOLE_FORMS; ++form) {
        if (t.refs.whole_name[form])
            t.whole = form;
    }
    // No "%" of the value is left outside a reference, so every "%" of the
    // format opens a placeholder.
    std::size_t start = 0;
    for (std::size_t at; (at = t.formatstr.find('%', start)) != std::string::npos; start = at + 2)
        t.pieces.push_back(t.formatstr.substr(start, at - start));
    t.pieces.push_back(t.formatstr.substr(start));
    t.ready = true;
    ORV_TRACE("prepare return OK, format %s, %d references", t.formatstr.c_str(), t.refs.count);
    return t;
}

// The format with the values put into its placeholders in order.
// Into `out`, which a caller keeps from entry to entry: its storage is reused.
void fill_format(const prepared_template& t, const std::string* values, std::size_t count, std::string& out)
{
    out.clear();
    out += t.pieces[0];
    for (std::size_t i = 1; i < t.pieces.size(); ++i) {
        if (i - 1 < count)
            out += values[i - 1];
        out += t.pieces[i];
    }
}

}  // namespace

namespace {

void whole_name_into(const filemap_entry& entry, whole_name_form form, std::string& out)
{
    static const char letters[WHOLE_FORMS] = {'D', 'd', 'F', 'f'};
    ORV_TRACE("build_whole_name begin, %%{%c*}", letters[form]);
    out.clear();
    if (form == WHOLE_F || form == WHOLE_f) {
        out.assign(entry.pathname());
        if (form == WHOLE_F)
            change_case_upper(out);
        else
            change_case_lower(out);
        ORV_TRACE("build_whole_name return OK, %s", out.c_str());
        return;
    }
    const bool lower = form == WHOLE_d;
    const std::string_view name = entry.as_read(FIELD_DATASET);
    // The trace shows each qualifier's conversion, which the one pass over
    // the whole name leaves out.
    if (orv_debugfd == nullptr && entry.dataset_field_made() == nullptr && join_plain_parts(name, out, lower))
        return;
    bool first = true;
    auto add = [&](std::string_view q) {
        if (!first)
            out += '/';
        first = false;
        append_path_qualifier(out, q, lower);
    };
    // Qualifiers that a -D reference of this entry has converted are in the
    // stored split; otherwise the name as read is walked without making one.
    if (const auto* made = entry.dataset_field_made()) {
        for (const auto& q : *made)
            add(q);
    } else {
        for_each_dataset_part(name, add);
    }
    ORV_TRACE("build_whole_name return OK, %s", out.c_str());
}

}  // namespace

bool pathname_from_whole_name(const change_templates& templates)
{
    // A -D reference splits the name and converts the qualifiers it takes,
    // which a whole-name form then reads.
    return templates.pathname.ready && templates.pathname.whole >= 0 &&
           (!templates.dataset.ready || templates.dataset.refs.count == 0);
}

void whole_name_pathname(const change_templates& templates, const filemap_entry& entry, std::string& whole,
                         std::string& path)
{
    const prepared_template& t = templates.pathname;
    whole_name_into(entry, static_cast<whole_name_form>(t.whole), whole);
    fill_format(t, &whole, 1, path);
}

void rebuild_dataset_name(change_templates& templates, filemap_entry& entry)
{
    ORV_TRACE("rebuild_dataset_name begin");
    const prepared_template& t = prepare(templates.dataset, *h_modify_DATASET, OPTION_D);
    resolve_field_references(entry, OPTION_D, t.refs, templates.reference_texts);
    std::string& name = templates.dataset_name;
    fill_format(t, templates.reference_texts.data(), static_cast<std::size_t>(t.refs.count), name);
    if (name.size() > field_limit[FIELD_DATASET])
        orv_abort(79, name.c_str(), static_cast<int>(field_limit[FIELD_DATASET]));
    // The written map must read back: its reader takes a line that begins so
    // for a comment or an empty line, and refuses a name of more parts.
    if (!name.empty() && (name[0] == '#' || name[0] == '\r'))
        orv_abort(84, h_modify_DATASET->c_str());
    if (char at = dataset_part_overflow(name))
        orv_abort(at == '.' ? 28 : 30, name.c_str(), max_name_parts);
    ORV_TRACE("rebuild_dataset_name new dataset %s", name.c_str());
    entry.set(FIELD_DATASET, name);
    ORV_TRACE("rebuild_dataset_name return OK");
}

void rebuild_pathname(change_templates& templates, filemap_entry& entry)
{
    ORV_TRACE("rebuild_pathname begin");
    const prepared_template& t = prepare(templates.pathname, *h_modify_FILENAME, OPTION_F);
    std::string& path = templates.path;
    if (t.whole >= 0) {
        whole_name_pathname(templates, entry, templates.whole_name, path);
    } else {
        resolve_field_references(entry, OPTION_F, t.refs, templates.reference_texts);
        fill_format(t, templates.reference_texts.data(), static_cast<std::size_t>(t.refs.count), path);
    }
    store_rebuilt_pathname(entry, path);
}

void store_rebuilt_pathname(filemap_entry& entry, std::string_view path)
{
    if (path.size() > field_limit[FIELD_PATHNAME])
        orv_abort(95, std::string(path).c_str(), static_cast<int>(field_limit[FIELD_PATHNAME]));
    ORV_TRACE("rebuild_pathname new pathname %.*s", static_cast<int>(path.size()), path.data());
    entry.set(FIELD_PATHNAME, path);
    ORV_TRACE("rebuild_pathname return OK");
}

