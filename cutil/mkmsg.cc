// Build tool: turns the message table (messages.tsv) into the C++ tables of
// built-in defaults and into the gencat source of the message catalog, so
// that both always hold the same texts. A number written SET/NUMBER belongs
// to that set (trel-import's texts); a plain number to trel's set 14.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const int trel_set = 14;
const int import_set = 9;  // a set without prefix: its texts show no number

struct row {
    int set;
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
    if (argc != 5) {
        std::cerr << "usage: mkmsg messages.tsv table.inc catalog.msg import_table.inc\n";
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
        int set = trel_set;
        std::string number = cols[0];
        if (auto slash = number.find('/'); slash != std::string::npos) {
            set = std::stoi(number.substr(0, slash));
            number = number.substr(slash + 1);
        }
        if (set != trel_set && set != import_set) {
            std::cerr << argv[1] << ":" << lineno << ": unknown set " << set << "\n";
            return 2;
        }
        rows.push_back({set, std::stoi(number), cols[1], cols[2], cols[3]});
    }

    std::ofstream inc(argv[2]);
    std::ofstream import_inc(argv[4]);
    inc << "// Generated from messages.tsv by mkmsg; do not edit.\n";
    import_inc << "// Generated from messages.tsv by mkmsg; do not edit.\n";
    for (const auto& r : rows) {
        (r.set == trel_set ? inc : import_inc)
            << "{" << r.number << ", " << (r.errnum == "-" ? "0" : r.errnum) << ", '" << r.severity << "', "
            << cxx_literal(r.text) << "},\n";
    }
    std::ofstream msg(argv[3]);
    msg << "$ Generated from messages.tsv by mkmsg; do not edit.\n";
    // gencat takes the sets in ascending order.
    for (int set : {import_set, trel_set}) {
        msg << "$set " << set << "\n";
        for (const auto& r : rows) {
            if (r.set == set)
                msg << r.number << " " << gencat_text(r.text) << "\n";
        }
    }
    if (!inc || !msg || !import_inc) {
        std::cerr << "mkmsg: cannot write output\n";
        return 2;
    }
    return 0;
}
