// The reference and format passes of the -D and -F values, and the texts
// an entry gives its references.
#include "template.h"

#include <climits>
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
