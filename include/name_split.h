// The splits of a dataset name into its parts and of a path name into its
// components.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr int max_name_parts = 32;

// The parts of a dataset name, as for_each_dataset_part finds them.
std::vector<std::string> split_dataset_name(std::string_view name);
// Calls part(std::string_view) for each part of a dataset name, in order, by
// the rules of split_dataset_name, without storing them; a part is always a
// run of the name, since only the separators are left out. Stops after the
// 32nd part and returns the separator at which a 33rd would begin ('.', or
// '(' for either bracket); returns 0 for a name of at most 32 parts.
template <class F>
char for_each_dataset_part(std::string_view name, F&& part)
{
    std::size_t start = 0;
    int parts = 1;
    bool in_variable = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '&') {
            in_variable = true;
        } else if (c == '.' && in_variable) {
            // the '.' after a variable name belongs to the variable
            in_variable = false;
        } else if (c == '.' || c == '(' || c == ')') {
            in_variable = false;
            part(name.substr(start, i - start));
            if (parts == max_name_parts)
                return c == '.' ? '.' : '(';
            start = i + 1;
            ++parts;
        }
    }
    part(name.substr(start));
    return 0;
}
// 0 when the name has at most 32 parts; otherwise '.' or '(' for the
// character at which a 33rd part would begin.
char dataset_part_overflow(std::string_view name);
// As dataset_part_overflow, for a name of at most 64 bytes at p that may
// be read a whole window of 64 bytes from its start (a name in the loaded
// map): its separators are counted in one go.
char dataset_part_overflow_in_window(const char* p, std::size_t length);
// The components of a path name: the runs between "/", at most 32.
std::vector<std::string> split_pathname(std::string_view name);
