// Which form an input is, from its content, and the rules of a dataset name
// that every reader applies.
#include <cctype>
#include <string>

#include "command_text.h"
#include "import.h"
#include "listing_entry.h"

namespace {

bool is_national(char c)
{
    return c == '@' || c == '#' || c == '$';
}

bool iequal_prefix(std::string_view text, std::string_view word)
{
    return is_word(text.substr(0, word.size()), word);
}

std::string_view skip_blanks(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}

std::string_view first_word(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-'))
        ++i;
    return s.substr(0, i);
}

// The word after DEFINE or DEF, with what follows it.
bool define_object(std::string_view line, std::string_view& object)
{
    line = skip_blanks(line);
    std::string_view verb = first_word(line);
    if (!is_word(verb, "DEFINE") && !is_word(verb, "DEF"))
        return false;
    line = skip_blanks(line.substr(verb.size()));
    object = first_word(line);
    return true;
}

bool is_catalog_object(std::string_view o)
{
    static const char* const objects[] = {"CLUSTER", "CL", "GENERATIONDATAGROUP", "GDG", "NONVSAM", "NVSAM",
                                          "PATH", "ALTERNATEINDEX", "AIX", "ALIAS", "USERCATALOG", "UCAT",
                                          "PAGESPACE", "PGSPC"};
    return is_any_word(o, objects);
}

// A header of one column is a CSV file's all the same.
bool is_dataset_column(std::string_view line)
{
    const std::string u = upper(skip_blanks(line));
    return u == "DATASET" || u == "DSN" || u == "DSNAME" || u == "DATASET NAME";
}

}  // namespace

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool is_dataset_name(std::string_view name)
{
    if (name.empty() || name.size() > 44)
        return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = name.find('.', start);
        std::string_view q = name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (q.empty() || q.size() > 8)
            return false;
        const unsigned char first = static_cast<unsigned char>(q[0]);
        if (!std::isalpha(first) && !is_national(q[0]))
            return false;
        for (char c : q) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && !is_national(c) && c != '-')
                return false;
        }
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

std::string_view generation_base(std::string_view name)
{
    // .GnnnnVnn: nine characters behind the base.
    if (name.size() < 10)
        return {};
    std::string_view g = name.substr(name.size() - 9);
    if (g[0] != '.' || g[1] != 'G' || g[6] != 'V')
        return {};
    for (int i : {2, 3, 4, 5, 7, 8}) {
        if (!std::isdigit(static_cast<unsigned char>(g[i])))
            return {};
    }
    return name.substr(0, name.size() - 9);
}

bool detect_form(std::string_view text, input_form& form)
{
    // A DEFINE FILE command is the CSD utility's; a line that begins with
    // FILE( is its LIST output, unless the catalog utility's DEFINE
    // commands show it to be their FILE parameter.
    bool deck = false, csd = false, csd_list = false, fct = false, jcl = false;
    std::size_t at = 0;
    std::string_view object;
    std::string_view first_line;
    bool have_first = false, one_word_lines = true;
    while (at < text.size()) {
        std::string_view line = line_at(text, at);
        listing_type type;
        std::string_view name;
        if (listing_entry_line(line, type, name)) {
            form = input_form::listing;
            return true;
        }
        if (line.substr(0, 2) == "//")
            jcl = true;
        const bool comment = !line.empty() && line[0] == '*';
        if (!comment && line.find("DFHFCT") != std::string_view::npos)
            fct = true;
        if (!comment && define_object(line, object)) {
            if (is_word(object, "FILE"))
                csd = true;
            else if (is_catalog_object(object))
                deck = true;
        }
        std::string_view s = skip_blanks(line);
        if (!comment && iequal_prefix(s, "FILE("))
            csd_list = true;
        std::string_view verb = first_word(s);
        if (is_word(verb, "LISTCAT") || is_word(verb, "LISTC") || is_word(verb, "DELETE") || is_word(verb, "DEL") ||
            (is_word(verb, "SET") && iequal_prefix(skip_blanks(s.substr(3)), "MAXCC")))
            deck = true;
        if (!s.empty() && s[0] != '#') {
            if (!have_first) {
                first_line = line;
                have_first = true;
            }
            std::string_view w = s.substr(0, s.find_first_of(" \t"));
            if (!skip_blanks(s.substr(w.size())).empty())
                one_word_lines = false;
        }
    }
    if (fct) {
        form = input_form::fct;
    } else if (csd) {
        form = input_form::csd;
    } else if (deck) {
        form = input_form::deck;
    } else if (csd_list) {
        form = input_form::csd;
    } else if (jcl) {
        form = input_form::deck;
    } else if (have_first && (first_line.find(',') != std::string_view::npos || is_dataset_column(first_line))) {
        form = input_form::csv;
    } else if (have_first && one_word_lines) {
        form = input_form::names;
    } else {
        return false;
    }
    return true;
}

void read_form(input_form form, const import_input& in, import_result& out, std::string_view macro)
{
    switch (form) {
    case input_form::listing:
        read_listing(in, out);
        break;
    case input_form::deck:
        read_deck(in, out);
        break;
    case input_form::names:
        read_names(in, out);
        break;
    case input_form::csv:
        read_csv(in, out);
        break;
    case input_form::csd:
        read_csd(in, out);
        break;
    case input_form::fct:
        read_fct(in, out, macro);
        break;
    }
}
