// Build tool: turns the message table (messages.tsv) into the C++ table of
// built-in defaults and into the gencat source of the message catalog, so
// that both always hold the same texts.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct row {
    int number;
    std::string errnum;
    std::string severity;
    std::string text;  // with the table's \n and \t escapes kept
};

std::vector<std::string> split_tabs(const std::string& line)
{
    std::vector<std::string> cols;
    std::string::size_type start = 0;
    for (;;) {
        auto tab = line.find('\t', start);
        cols.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return cols;
        start = tab + 1;
    }
}

// The table's only escapes are \n and \t; a C++ literal needs " and \ escaped
// as well, which the escapes already are.
std::string cxx_literal(const std::string& text)
{
    std::string out = "\"";
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 't')) {
            out += c;
            out += text[++i];
        } else if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// gencat reads the rest of the line as the text and knows the same escapes.
std::string gencat_text(const std::string& text)
{
    std::string out;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == 't')) {
            out += c;
            out += text[++i];
        } else if (c == '\\') {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: mkmsg messages.tsv table.inc catalog.msg\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::perror(argv[1]);
        return 2;
    }
    std::vector<row> rows;
    std::string line;
    int lineno = 0;
    while (std::getline(in, line)) {
        ++lineno;
        if (lineno == 1 || line.empty())
            continue;
        auto cols = split_tabs(line);
        if (cols.size() != 4) {
            std::cerr << argv[1] << ":" << lineno << ": expected 4 columns\n";
            return 2;
        }
        rows.push_back({std::stoi(cols[0]), cols[1], cols[2], cols[3]});
    }

    std::ofstream inc(argv[2]);
    inc << "// Generated from messages.tsv by mkmsg; do not edit.\n";
    for (const auto& r : rows) {
        inc << "{" << r.number << ", " << (r.errnum == "-" ? "0" : r.errnum) << ", '" << r.severity
            << "', " << cxx_literal(r.text) << "},\n";
    }
    std::ofstream msg(argv[3]);
    msg << "$ Generated from messages.tsv by mkmsg; do not edit.\n$set 14\n";
    for (const auto& r : rows)
        msg << r.number << " " << gencat_text(r.text) << "\n";
    if (!inc || !msg) {
        std::cerr << "mkmsg: cannot write output\n";
        return 2;
    }
    return 0;
}
