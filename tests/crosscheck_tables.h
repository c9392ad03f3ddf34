// What the end-to-end cases of the table-driven actions share: the listing
// line of an entry, the banners, the maps with lines replaced, and the
// command line of each action.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "listing.h"
#include "run_trel.h"

inline std::string entry(const std::string& ds, const std::string& cat, const std::string& type, const std::string& path,
                  const std::string& gdg = "0")
{
    if (gdg != "0") return gdg_line(ds, cat, path, gdg);
    if (cat != "__LIB") return plain_line(ds, cat, type, path);
    return lib_line(ds, path);
}

// The number of a message as it leads its text: FM and four digits.
inline std::string numbered(int number)
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "FM%04d", number);
    return prefix;
}

inline std::string msg(int number, const std::string& text)
{
    return banner(numbered(number) + text);
}

inline std::string usage_msg(int number, const std::string& text)
{
    return numbered(number) + text + help_hint;
}

inline const std::string no_file = "fopen(): No such file or directory\n";

// The map text with the lines of the named datasets replaced.
inline std::string with_lines(const std::string& map, const std::vector<std::pair<std::string, std::string>>& lines)
{
    return each_line(map, [&](const std::string& line) {
        for (const auto& [ds, replacement] : lines)
            if (line.compare(0, ds.size() + 1, ds + ";") == 0) return replacement + "\n";
        return line;
    });
}

// The command lines: -i in.map and the table of each action, then `more`.
inline std::vector<std::string> vargs(std::vector<std::string> more)
{
    std::vector<std::string> a = {"-i", "in.map", "-V", "t.fct"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

inline std::vector<std::string> cargs(std::vector<std::string> more)
{
    std::vector<std::string> a = {"-i", "in.map", "-v", "t.csd"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

inline std::vector<std::string> gargs(std::vector<std::string> more)
{
    std::vector<std::string> a = {"-i", "in.map", "-N", "t.gdg"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

inline std::vector<std::string> rargs(std::vector<std::string> more)
{
    std::vector<std::string> a = {"-i", "in.map", "-r", "t.rec"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}
