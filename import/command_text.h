// Keyword commands as the catalog utility and the batch CSD utility read
// them: words, KEYWORD(value ...) with nested parentheses, quoted strings,
// /* */ comments, and the line each piece began on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import.h"

struct command_node {
    std::string word;                 // as written
    std::vector<command_node> args;   // the parenthesised values, if any
    bool has_args = false;
    int line = 0;
};

// The text of a command run together from its lines, each character with
// the line it came from.
struct command_text {
    std::string text;
    std::vector<int> lines;
    void add(char c, int line)
    {
        text += c;
        lines.push_back(line);
    }
};

// Parses one command; an unclosed parenthesis or quotation ends the run with
// the line it was opened on.
std::vector<command_node> parse_command(const import_input& in, const command_text& command);

// Case-insensitive comparison of a word with an upper-case keyword.
bool is_word(std::string_view word, std::string_view keyword);
// Whether the word is one of the keywords, by is_word.
template <std::size_t N>
bool is_any_word(std::string_view word, const char* const (&keywords)[N])
{
    for (const char* k : keywords) {
        if (is_word(word, k))
            return true;
    }
    return false;
}
// The first value of the node's parameter `key` (or its abbreviation), or null.
const command_node* find_param(const std::vector<command_node>& nodes, std::string_view key,
                               std::string_view abbreviation = {});
