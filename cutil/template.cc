// The template language of -D and -F: references, variables, case
// conversion and the names rebuilt from them.
#include "template.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "console.h"
#include "name_split.h"
#include "options.h"

namespace {

struct option_messages {
    int too_many;    // a 17th numbered reference
    int bad_letter;  // a letter other than D, d, F, f
    int bad_number;  // a field number outside 1 to 32
    int bad_reference;    // "." or "/" inside a reference, a stray "%", no closing "}"
    int absent[4];   // no such qualifier or component, by letter D, d, F, f
    int alloc[4];    // a value text, by letter D, d, F, f
};

const option_messages dataset_messages = {81, 82, 83, 84, {86, 88, 90, 92}, {85, 87, 89, 91}};
const option_messages pathname_messages = {97, 98, 103, 104, {107, 110, 112, 114}, {105, 108, 111, 113}};

// -F qualifiers holding a variable, by letter D and d.
const int pathname_variable_alloc[2] = {106, 109};

// A second reference of a whole-name form, by form.
const int repeated_whole_name_message[WHOLE_FORMS] = {102, 101, 100, 99};

const option_messages& messages_of(change_option option)
{
    return option == OPTION_D ? dataset_messages : pathname_messages;
}

bool is_reference_letter(char c)
{
    return c == 'D' || c == 'd' || c == 'F' || c == 'f';
}

// D, d, F, f as 0 to 3: the order of whole_name_form and of the tables above.
int letter_index(char c)
{
    switch (c) {
    case 'D': return WHOLE_D;
    case 'd': return WHOLE_d;
    case 'F': return WHOLE_F;
    default: return WHOLE_f;
    }
}

int as_int(long number)
{
    if (number > INT_MAX)
        return INT_MAX;
    if (number < INT_MIN)
        return INT_MIN;
    return static_cast<int>(number);
}

// The single-byte case mappings of the locale in effect, as a table: a
// lookup per character instead of a library call. The locale changes only
// when the catalog is opened, which no step does while it converts names,
// so the change step takes the table afresh when it starts.
struct case_mappings {
    unsigned char upper[256];
    unsigned char lower[256];
    // The same after ".", "(" and ")" became "/", for joining the parts of a
    // dataset name into a path.
    unsigned char joined_upper[256];
    unsigned char joined_lower[256];
};

void join_case_mappings(case_mappings& m)
{
    for (int c = 0; c < 256; ++c) {
        const int joined = c == '.' || c == '(' || c == ')' ? '/' : c;
        m.joined_upper[c] = m.upper[joined];
        m.joined_lower[c] = m.lower[joined];
    }
}

void fill_case_mappings(case_mappings& m)
{
    for (int c = 0; c < 256; ++c) {
        m.upper[c] = static_cast<unsigned char>(std::toupper(c));
        m.lower[c] = static_cast<unsigned char>(std::tolower(c));
    }
    join_case_mappings(m);
}

case_mappings& case_table()
{
    static case_mappings map = [] {
        case_mappings m;
        fill_case_mappings(m);
        return m;
    }();
    return map;
}

const case_mappings& case_map()
{
    return case_table();
}

int text_length(const char* p, const char* end)
{
    return static_cast<int>(end - p);
}

// The conversions of change_case_upper and change_case_lower, on a whole text
// or on a part of a longer one.
void upper_range(char* p, char* end)
{
    ORV_TRACE("change_case_upper begin, text %.*s", text_length(p, end), p);
    const unsigned char* upper = case_map().upper;
    for (char* c = p; c != end; ++c)
        *c = static_cast<char>(upper[static_cast<unsigned char>(*c)]);
    ORV_TRACE("change_case_upper return OK, text %.*s", text_length(p, end), p);
}

void lower_range(char* const from, char* end)
{
    ORV_TRACE("change_case_lower begin, text %.*s", text_length(from, end), from);
    char* p = from;
    const unsigned char* lower = case_map().lower;
    while (p != end) {
        char* dollar = static_cast<char*>(std::memchr(p, '$', static_cast<std::size_t>(end - p)));
        char* stop = dollar != nullptr ? dollar : end;
        for (; p != stop; ++p)
            *p = static_cast<char>(lower[static_cast<unsigned char>(*p)]);
        if (p == end)
            break;
        // A $-variable keeps its case up to and including the "}", "." or
        // "/" that ends it.
        for (++p; p != end;) {
            char c = *p++;
            if (c == '}' || c == '.' || c == '/')
                break;
        }
    }
    ORV_TRACE("change_case_lower return OK, text %.*s", text_length(from, end), from);
}

// The name with "/" for every ".", "(" and ")", converted in one pass as
// lower_range or upper_range would convert the joined text.
void join_parts(std::string_view name, char* out, bool lower)
{
    const case_mappings& m = case_map();
    // Without a $-run every byte is converted alike.
    if (!lower || name.find('$') == std::string_view::npos) {
        const unsigned char* table = lower ? m.joined_lower : m.joined_upper;
        for (unsigned char c : name)
            *out++ = static_cast<char>(table[c]);
        return;
    }
    auto joined = [](unsigned char c) -> unsigned char { return c == '.' || c == '(' || c == ')' ? '/' : c; };
    bool in_variable = false;
    for (unsigned char c : name) {
        const unsigned char d = joined(c);
        if (in_variable) {
            *out++ = static_cast<char>(d);
            in_variable = d != '}' && d != '/';
        } else if (d == '$') {
            *out++ = '$';
            in_variable = true;
        } else {
            *out++ = static_cast<char>(m.lower[d]);
        }
    }
}

// The same in one pass for a name without variables and without a $-run,
// the common case: every ".", "(" and ")" separates two parts, and converting
// the joined text converts each part alike. False, with `out` empty, for a
// name with variables.
bool join_plain_parts(std::string_view name, std::string& out, bool lower)
{
    const case_mappings& m = case_map();
    const unsigned char* table = lower ? m.joined_lower : m.joined_upper;
    out.resize(name.size());
    char* to = out.data();
    bool special = false;
    for (unsigned char c : name) {
        special |= c == '&' || c == '$';
        *to++ = static_cast<char>(table[c]);
    }
    if (!special)
        return true;
    // A $-run keeps its case to its end; a variable is written as ${NAME}.
    if (name.find('&') != std::string_view::npos) {
        out.clear();
        return false;
    }
    join_parts(name, out.data(), lower);
    return true;
}

char lowered(const unsigned char* lower, char c)
{
    return static_cast<char>(lower[static_cast<unsigned char>(c)]);
}

// Appends the qualifier with its variables as ${NAME}, lowering the rest when
// asked; variable names keep their case. The conversions of
// cnv_variable_in_dataset and cnv_variable_in_dataset_for_lowercase_field.
void append_variable_form(std::string& out, std::string_view q, bool lower)
{
    const char* const name = lower ? "cnv_variable_in_dataset_for_lowercase_field" : "cnv_variable_in_dataset";
    ORV_TRACE("%s begin, qualifier %.*s", name, static_cast<int>(q.size()), q.data());
    const std::size_t at = out.size();
    const unsigned char* table = case_map().lower;
    std::size_t i = 0;
    const std::size_t n = q.size();
    while (i < n) {
        char c = q[i];
        if (c == '&') {
            out += "${";
            std::size_t j = i + 1;
            if (j < n)
                out += q[j++];  // the first character always belongs to the name
            while (j < n && q[j] != '.' && q[j] != '&')
                out += q[j++];
            out += '}';
            if (j < n && q[j] == '.')
                ++j;
            i = j;
        } else if (c == '.') {
            // Outside a variable the "." is dropped and what follows is text.
            if (++i < n) {
                out += lower ? lowered(table, q[i]) : q[i];
                ++i;
            }
        } else {
            out += lower ? lowered(table, c) : c;
            ++i;
        }
    }
    ORV_TRACE("%s return OK, %s", name, out.c_str() + at);
}

bool has_variable(std::string_view q)
{
    return q.find('&') != std::string_view::npos;
}

// A qualifier as it goes into a pathname: variables as ${NAME}, any other
// qualifier in the case asked for.
void append_path_qualifier(std::string& out, std::string_view q, bool lower)
{
    if (has_variable(q)) {
        append_variable_form(out, q, lower);
        return;
    }
    std::size_t at = out.size();
    out.append(q);
    if (lower)
        lower_range(out.data() + at, out.data() + out.size());
    else
        upper_range(out.data() + at, out.data() + out.size());
}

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

field_references parse_field_references(std::string_view value, change_option option)
{
    ORV_TRACE("parse_field_references begin, -%c", option);
    const option_messages& m = messages_of(option);
    const std::string text(value);
    field_references refs;
    const std::size_t n = value.size();
    std::size_t i = 0;
    while (i < n) {
        if (value[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 >= n || value[i + 1] != '{') {
            i += 2;
            continue;
        }
        if (refs.count == max_field_references)
            orv_abort(m.too_many, text.c_str());
        const char letter = i + 2 < n ? value[i + 2] : '\0';
        if (!is_reference_letter(letter))
            orv_abort(m.bad_letter, text.c_str());
        field_reference& r = refs.tmp[refs.count];
        r.change_field = letter;
        if (option == OPTION_F && i + 3 < n && value[i + 3] == '*') {
            const int form = letter_index(letter);
            if (refs.whole_name[form])
                orv_abort(repeated_whole_name_message[form]);
            refs.whole_name[form] = true;
            ORV_TRACE("parse_field_references whole name %c*", letter);
            i += 4;
            continue;
        }
        const long number = leading_integer(value.substr(i + 3));
        if (number < 1 || number > max_name_parts)
            orv_abort(m.bad_number, as_int(number));
        r.field_num = static_cast<int>(number) - 1;
        const std::size_t close = value.find('}', i + 3);
        if (close == std::string_view::npos)
            break;  // not counted; the format pass rejects the value
        ++refs.count;
        ORV_TRACE("parse_field_references reference %c%ld", letter, number);
        i = close + 1;
    }
    if (option == OPTION_F) {
        // A whole-name reference stands alone: with another reference beside
        // it the format would have more placeholders than texts.
        int forms = 0;
        for (bool set : refs.whole_name)
            forms += set;
        if (forms > 1 || (forms == 1 && refs.count > 0))
            orv_abort(m.bad_reference, text.c_str());
    }
    ORV_TRACE("parse_field_references return OK, %d references", refs.count);
    return refs;
}

std::string build_format_string(std::string_view value, change_option option)
{
    ORV_TRACE("build_format_string begin, -%c", option);
    const option_messages& m = messages_of(option);
    std::string formatstr;
    formatstr.reserve(value.size());
    const std::size_t n = value.size();
    std::size_t i = 0;
    while (i < n) {
        if (value[i] != '%') {
            // A ";" or a line end would split the map line that the new name
            // goes into.
            if (value[i] == ';' || value[i] == '\n')
                orv_abort(m.bad_reference, std::string(value).c_str());
            formatstr += value[i++];
            continue;
        }
        // There is no literal "%": one that opens no reference, or a
        // reference that is never closed, has no meaning.
        if (i + 1 >= n || value[i + 1] != '{')
            orv_abort(m.bad_reference, std::string(value).c_str());
        formatstr += "%s";
        std::size_t j = i + 2;
        for (; j < n && value[j] != '}'; ++j) {
            if (value[j] == '.' || value[j] == '/')
                orv_abort(m.bad_reference, std::string(value).c_str());
        }
        if (j == n)
            orv_abort(m.bad_reference, std::string(value).c_str());
        i = j + 1;
    }
    ORV_TRACE("build_format_string return OK, format %s", formatstr.c_str());
    return formatstr;
}

std::string cnv_variable_in_dataset(std::string_view qualifier)
{
    std::string out;
    append_variable_form(out, qualifier, false);
    return out;
}

std::string cnv_variable_in_dataset_for_lowercase_field(std::string_view qualifier)
{
    std::string out;
    append_variable_form(out, qualifier, true);
    return out;
}

std::string& change_case_upper(std::string& text)
{
    upper_range(text.data(), text.data() + text.size());
    return text;
}

std::string& change_case_lower(std::string& text)
{
    lower_range(text.data(), text.data() + text.size());
    return text;
}

void resolve_field_references(filemap_entry& entry, change_option option, const field_references& refs,
                              std::vector<std::string>& values)
{
    ORV_TRACE("resolve_field_references begin, -%c, %d references", option, refs.count);
    const option_messages& m = messages_of(option);
    if (values.size() < static_cast<std::size_t>(refs.count))
        values.resize(refs.count);
    for (int i = 0; i < refs.count; ++i) {
        const field_reference& r = refs.tmp[i];
        const int letter = letter_index(r.change_field);
        const bool from_dataset = letter == WHOLE_D || letter == WHOLE_d;
        const bool upper = letter == WHOLE_D || letter == WHOLE_F;
        std::vector<std::string>& slots = from_dataset ? entry.dataset_field() : entry.pathname_field();
        if (r.field_num >= static_cast<int>(slots.size())) {
            ORV_TRACE("resolve_field_references no field %c%d", r.change_field, r.field_num + 1);
            const std::string name(entry.dataset());
            orv_abort(m.absent[letter], r.change_field, r.field_num + 1, name.c_str());
        }
        std::string& slot = slots[r.field_num];
        std::string& value = values[i];
        if (option == OPTION_F && from_dataset && has_variable(slot)) {
            // The variable forms leave the stored qualifier as it is.
            set_alloc_site(pathname_variable_alloc[letter], static_cast<long>(slot.size()) + 1);
            value.clear();
            append_variable_form(value, slot, !upper);
        } else {
            // The stored qualifier or component itself is converted, so later
            // references of this entry see the converted text.
            set_alloc_site(m.alloc[letter], static_cast<long>(slot.size()) + 1);
            value.assign(upper ? change_case_upper(slot) : change_case_lower(slot));
        }
    }
    ORV_TRACE("resolve_field_references return OK");
}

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

void refresh_case_mappings()
{
    fill_case_mappings(case_table());
}
