// A large map of lines of one length, so that a line's place follows from a
// byte offset: plain entries, with warned, fatal or entry-less lines where a
// case puts them.
#pragma once

#include <cstdio>
#include <set>
#include <string>

// Lines of one length, so that a line's place follows from a byte offset.
inline const int map_lines = 120000;
inline std::string good_line(int i)
{
    char line[64];
    std::snprintf(line, sizeof line, "DS%07d;CAT;FS;/d/f%07d;;0;\n", i, i);
    return line;
}
// Without its sixth ";": warning 42.
inline std::string warning_line(int i)
{
    std::string line = good_line(i);
    line[line.size() - 2] = ',';
    return line;
}
// A type of four characters: message 35 ends the run.
inline std::string fatal_line(int i)
{
    char line[64];
    std::snprintf(line, sizeof line, "DS%07d;CAT;FSXX;/d/f%07d;;\n", i, i);
    return line;
}
inline const std::size_t line_length = good_line(0).size();
// A line that holds no entry, of the same length: a comment, or one that
// begins with a carriage return.
inline std::string other_line(int i)
{
    std::string line = good_line(i);
    line[0] = i % 2 ? '#' : '\r';
    return line;
}

struct map_case {
    const char* name;
    std::set<int> warnings;
    int fatal;  // -1 for none
    std::set<int> others = {};  // lines that hold no entry
};

inline std::string make_map(const map_case& c)
{
    std::string map;
    map.reserve(line_length * map_lines);
    for (int i = 0; i < map_lines; ++i) {
        if (i == c.fatal)
            map += fatal_line(i);
        else if (c.others.count(i))
            map += other_line(i);
        else if (c.warnings.count(i))
            map += warning_line(i);
        else
            map += good_line(i);
    }
    return map;
}
