// DFHFCT macro source in assembler layout: an optional label, the macro,
// its operands several a line, continued by a mark in column 72 on lines
// that begin in column 16, '*' comment lines, remarks behind the operands.
// TYPE=FILE defines a file (FILE= is the newer spelling of DATASET=),
// TYPE=REMOTE one that lives in another system.
#include <string>

#include "import.h"

namespace {

struct statement {
    int line = 0;
    std::string label, op, operands;
};

// The operand field of one line from `from`: up to the first blank outside
// quotes; the rest of the line is remarks.
void take_operands(std::string_view line, std::size_t from, std::string& operands, bool& quoted)
{
    for (std::size_t i = from; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\'')
            quoted = !quoted;
        if (c == ' ' && !quoted)
            return;
        operands += c;
    }
}

// KEY=VALUE operands split at the commas outside parentheses and quotes.
std::vector<std::pair<std::string, std::string>> split_operands(const import_input& in, const statement& s)
{
    std::vector<std::pair<std::string, std::string>> ops;
    int depth = 0;
    bool quoted = false;
    std::string cur;
    auto flush = [&] {
        if (cur.empty())
            return;
        auto eq = cur.find('=');
        if (eq == std::string::npos)
            ops.emplace_back(upper(cur), std::string());
        else
            ops.emplace_back(upper(cur.substr(0, eq)), cur.substr(eq + 1));
        cur.clear();
    };
    for (char c : s.operands) {
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')')
            --depth;
        if (c == ',' && depth == 0 && !quoted) {
            flush();
            continue;
        }
        cur += c;
    }
    if (quoted)
        import_fail(import_format(122, in.name.c_str(), s.line));
    if (depth > 0)
        import_fail(import_format(120, in.name.c_str(), s.line));
    flush();
    return ops;
}

}  // namespace

void read_fct(const import_input& in, import_result& out, std::string_view macro)
{
    const std::string_view text = in.text;
    int lineno = 0;
    statement s;
    bool continued = false, quoted = false;
    auto finish = [&] {
        if (s.op != macro)
            return;
        std::string type, file, dsname;
        bool has_remote = false;
        for (const auto& [key, value] : split_operands(in, s)) {
            if (key == "TYPE")
                type = upper(value);
            else if (key == "FILE" || key == "DATASET")
                file = upper(value);
            else if (key == "DSNAME")
                dsname = upper(value);
            else if (key == "SYSIDNT" || key == "REMOTE")
                has_remote = true;
        }
        if (type != "FILE" && type != "REMOTE")
            return;  // INITIAL, FINAL and the rest define no file
        file_def f;
        f.file = file;
        f.dsname = dsname;
        f.pos = {&in, s.line};
        f.remote = type == "REMOTE" || (has_remote && dsname.empty());
        out.files.push_back(std::move(f));
    };
    for (std::size_t at = 0; at < text.size();) {
        std::string_view line = line_at(text, at);
        ++lineno;
        const bool mark = line.size() >= 72 && line[71] != ' ';
        std::string_view body = line.substr(0, 71);
        if (continued) {
            // The operands go on in column 16.
            std::size_t from = body.find_first_not_of(' ');
            if (from != std::string_view::npos)
                take_operands(body, from, s.operands, quoted);
            continued = mark;
            if (!continued)
                finish();
            continue;
        }
        if (body.empty() || body[0] == '*' || body.substr(0, 2) == ".*")
            continue;
        s = statement{};
        quoted = false;
        s.line = lineno;
        std::size_t i = 0;
        while (i < body.size() && body[i] != ' ')
            ++i;
        s.label = std::string(body.substr(0, i));
        while (i < body.size() && body[i] == ' ')
            ++i;
        std::size_t op = i;
        while (i < body.size() && body[i] != ' ')
            ++i;
        s.op = std::string(body.substr(op, i - op));
        while (i < body.size() && body[i] == ' ')
            ++i;
        take_operands(body, i, s.operands, quoted);
        continued = mark;
        if (!continued)
            finish();
    }
    if (continued)
        finish();
}
