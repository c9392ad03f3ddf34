// The catalog utility's commands (DEFINE CLUSTER, DEFINE GENERATIONDATAGROUP,
// DEFINE NONVSAM, DEFINE PATH), alone or as the in-stream data of a job,
// with their '-' and '+' continuations, comments and the commands around
// them.
#include <cctype>
#include <cstdlib>

#include "command_text.h"
#include "import.h"

bool is_word(std::string_view word, std::string_view keyword)
{
    if (word.size() != keyword.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(word[i])) != keyword[i])
            return false;
    }
    return true;
}

const command_node* find_param(const std::vector<command_node>& nodes, std::string_view key,
                               std::string_view abbreviation)
{
    for (const auto& n : nodes) {
        if (n.has_args && (is_word(n.word, key) || (!abbreviation.empty() && is_word(n.word, abbreviation))))
            return &n;
    }
    return nullptr;
}

namespace {

struct parser {
    const import_input& in;
    const command_text& c;
    std::size_t at = 0;

    bool separator(char ch) const { return ch == ' ' || ch == '\t' || ch == ','; }

    void skip()
    {
        while (at < c.text.size() && separator(c.text[at]))
            ++at;
    }

    // Nodes up to the closing parenthesis of a list (`nested`) or the end.
    std::vector<command_node> list(bool nested, int open_line)
    {
        std::vector<command_node> nodes;
        for (;;) {
            skip();
            if (at == c.text.size()) {
                if (nested)
                    import_fail(import_format(120, in.name.c_str(), open_line));
                return nodes;
            }
            char ch = c.text[at];
            if (ch == ')') {
                if (nested) {
                    ++at;
                    return nodes;
                }
                ++at;  // a stray closing parenthesis closes nothing
                continue;
            }
            if (ch == '(') {
                const int line = c.lines[at];
                ++at;
                auto args = list(true, line);
                // KEYWORD (value): the list belongs to the word before it.
                if (!nodes.empty() && !nodes.back().has_args) {
                    nodes.back().args = std::move(args);
                    nodes.back().has_args = true;
                } else {
                    command_node n;
                    n.args = std::move(args);
                    n.has_args = true;
                    n.line = line;
                    nodes.push_back(std::move(n));
                }
                continue;
            }
            command_node n;
            n.line = c.lines[at];
            while (at < c.text.size() && !separator(c.text[at]) && c.text[at] != '(' && c.text[at] != ')') {
                if (c.text[at] == '\'') {
                    const int line = c.lines[at];
                    std::size_t close = c.text.find('\'', at + 1);
                    if (close == std::string::npos)
                        import_fail(import_format(122, in.name.c_str(), line));
                    n.word.append(c.text, at + 1, close - at - 1);
                    at = close + 1;
                    continue;
                }
                n.word += c.text[at++];
            }
            nodes.push_back(std::move(n));
        }
    }
};

long number_of(const command_node& n)
{
    if (n.word.empty())
        return -1;
    char* end = nullptr;
    long v = std::strtol(n.word.c_str(), &end, 10);
    return *end == '\0' && v >= 0 ? v : -1;
}

std::string catalog_of(const std::vector<command_node>& params)
{
    const command_node* cat = find_param(params, "CATALOG", "CAT");
    if (cat == nullptr || cat->args.empty())
        return {};
    std::string name = cat->args[0].word;
    return name.substr(0, name.find('/'));  // without its password
}

void record_size(const std::vector<command_node>& params, dataset_def& d)
{
    const command_node* rs = find_param(params, "RECORDSIZE", "RECSZ");
    if (rs != nullptr && rs->args.size() == 2) {
        d.avg = number_of(rs->args[0]);
        d.max = number_of(rs->args[1]);
    }
}

void define(const import_input& in, const std::vector<command_node>& cmd, std::size_t from, import_result& out)
{
    if (from >= cmd.size())
        return;
    const command_node& object = cmd[from];
    dataset_def d;
    d.pos = {&in, object.line};
    if (is_word(object.word, "CLUSTER") || is_word(object.word, "CL"))
        d.kind = dataset_kind::cluster;
    else if (is_word(object.word, "GENERATIONDATAGROUP") || is_word(object.word, "GDG"))
        d.kind = dataset_kind::gdg_base;
    else if (is_word(object.word, "NONVSAM") || is_word(object.word, "NVSAM"))
        d.kind = dataset_kind::nonvsam;
    else if (is_word(object.word, "PATH"))
        d.kind = dataset_kind::path;
    else
        return;  // alternate indexes, aliases, catalogs: no entries
    // The object's parameters in its parentheses, or loose behind it.
    std::vector<command_node> params = object.args;
    for (std::size_t i = from + 1; i < cmd.size(); ++i)
        params.push_back(cmd[i]);
    const command_node* name = find_param(params, "NAME");
    if (name == nullptr || name->args.empty())
        return;
    // The utility takes its commands in either case; the names it defines
    // are upper case.
    d.name = upper(name->args[0].word);
    d.catalog = upper(catalog_of(params));
    if (d.kind == dataset_kind::gdg_base) {
        const command_node* limit = find_param(params, "LIMIT", "LIM");
        if (limit != nullptr && !limit->args.empty())
            d.limit = number_of(limit->args[0]);
    }
    if (d.kind == dataset_kind::cluster) {
        record_size(params, d);
        // The DATA component's own size is the one its records have.
        if (const command_node* data = find_param(params, "DATA"))
            record_size(data->args, d);
    }
    out.datasets.push_back(std::move(d));
}

void run_command(const import_input& in, const command_text& c, import_result& out)
{
    std::vector<command_node> cmd = parse_command(in, c);
    std::size_t i = 0;
    // IF ... THEN, ELSE, DO and END lead into the command they guard.
    for (;;) {
        if (i >= cmd.size())
            return;
        if (is_word(cmd[i].word, "IF")) {
            while (i < cmd.size() && !is_word(cmd[i].word, "THEN"))
                ++i;
            ++i;
        } else if (is_word(cmd[i].word, "ELSE") || is_word(cmd[i].word, "DO") || is_word(cmd[i].word, "END") ||
                   is_word(cmd[i].word, "THEN")) {
            ++i;
        } else {
            break;
        }
    }
    if (is_word(cmd[i].word, "DEFINE") || is_word(cmd[i].word, "DEF"))
        define(in, cmd, i + 1, out);
}

// Columns 73 to 80 of a card hold a sequence number, not the command.
std::string_view without_sequence(std::string_view line)
{
    if (line.size() <= 72)
        return line;
    for (char ch : line.substr(72)) {
        if (!std::isdigit(static_cast<unsigned char>(ch)) && ch != ' ')
            return line;
    }
    return line.substr(0, 72);
}

bool is_jcl(std::string_view line)
{
    return line.substr(0, 2) == "//";
}

// A JCL statement that starts in-stream data: "//SYSIN DD *" or DD DATA.
bool starts_instream(std::string_view line)
{
    std::string u = upper(line);
    std::size_t dd = u.find(" DD ");
    if (dd == std::string::npos)
        return false;
    std::size_t i = dd + 4;
    while (i < u.size() && u[i] == ' ')
        ++i;
    return u.compare(i, 1, "*") == 0 || u.compare(i, 4, "DATA") == 0;
}

}  // namespace

std::vector<command_node> parse_command(const import_input& in, const command_text& command)
{
    parser p{in, command};
    return p.list(false, 0);
}

void read_deck(const import_input& in, import_result& out)
{
    const std::string_view text = in.text;
    bool job = false;
    for (std::size_t at = 0; at < text.size() && !job;)
        job = is_jcl(line_at(text, at));
    bool instream = !job;
    bool in_comment = false;
    int comment_line = 0;
    command_text c;
    bool continued = false, join_word = false;
    int lineno = 0;
    auto finish = [&] {
        if (!c.text.empty())
            run_command(in, c, out);
        c = command_text{};
        continued = false;
    };
    for (std::size_t at = 0; at < text.size();) {
        std::string_view line = line_at(text, at);
        ++lineno;
        if (job) {
            if (is_jcl(line) || (line.substr(0, 2) == "/*" && line.find("*/") == std::string_view::npos)) {
                finish();
                instream = is_jcl(line) && line.substr(0, 3) != "//*" && starts_instream(line);
                continue;
            }
            if (!instream)
                continue;
        }
        line = without_sequence(line);
        // The line without its comments; a comment may run on over lines.
        std::string kept;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (in_comment) {
                if (line.compare(i, 2, "*/") == 0) {
                    in_comment = false;
                    ++i;
                }
                continue;
            }
            if (line.compare(i, 2, "/*") == 0) {
                in_comment = true;
                comment_line = lineno;
                ++i;
                continue;
            }
            kept += line[i];
        }
        while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t'))
            kept.pop_back();
        if (kept.empty() && (continued || in_comment))
            continue;  // a comment line inside a command keeps it going
        std::size_t first = 0;
        if (continued && join_word)
            first = kept.find_first_not_of(" \t");
        if (continued && !join_word)
            c.add(' ', lineno);
        bool more = false;
        join_word = false;
        if (!kept.empty() && (kept.back() == '-' || kept.back() == '+')) {
            more = true;
            join_word = kept.back() == '+';
            kept.pop_back();
        }
        for (std::size_t i = first == std::string::npos ? kept.size() : first; i < kept.size(); ++i) {
            if (kept[i] == ';') {
                finish();
                continue;
            }
            c.add(kept[i], lineno);
        }
        if (more) {
            continued = true;
        } else {
            finish();
        }
    }
    if (in_comment)
        import_fail(import_format(121, in.name.c_str(), comment_line));
    finish();
}
