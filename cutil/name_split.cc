// Dataset names split into their parts and path names into their
// components.
#include "name_split.h"

#include <bit>

#include "byte_scan.h"

std::vector<std::string> split_dataset_name(std::string_view name)
{
    std::vector<std::string> parts;
    for_each_dataset_part(name, [&](std::string_view part) { parts.emplace_back(part); });
    return parts;
}

namespace {

// The number of ".", "(" and ")" in a name, a block at a time.
int separator_count(std::string_view name)
{
    int count = 0;
    std::size_t i = 0;
    for (; i + block_bytes <= name.size(); i += block_bytes)
        count += std::popcount(block_hits<'.', '(', ')'>(name.data() + i));
    for (; i < name.size(); ++i)
        count += name[i] == '.' || name[i] == '(' || name[i] == ')';
    return count;
}

}  // namespace

char dataset_part_overflow(std::string_view name)
{
    // Fewer separators than parts allowed cannot overflow; most names are short.
    if (name.size() < max_name_parts)
        return 0;
    if (separator_count(name) < max_name_parts)
        return 0;
    return for_each_dataset_part(name, [](std::string_view) {});
}

char dataset_part_overflow_in_window(const char* p, std::size_t length)
{
    if (length < max_name_parts)
        return 0;
    // One bit per byte of the name, so hits beyond its end are masked off: length 10 keeps the low
    // ten bits. A full window is handled apart because shifting by 64 would be undefined.
    const std::uint64_t in_name = length >= window_bytes ? ~std::uint64_t(0) : (std::uint64_t(1) << length) - 1;
    if (std::popcount(window_hits<'.', '(', ')'>(p) & in_name) < max_name_parts)
        return 0;
    return dataset_part_overflow(std::string_view(p, length));
}

// Empty components vanish: "//a/b/" gives "a" and "b". Once max_name_parts parts are held, the
// rest of the name is dropped.
std::vector<std::string> split_pathname(std::string_view name)
{
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < name.size() && parts.size() < max_name_parts) {
        while (i < name.size() && name[i] == '/')
            ++i;
        std::size_t start = i;
        while (i < name.size() && name[i] != '/')
            ++i;
        if (i > start)
            parts.emplace_back(name.substr(start, i - start));
    }
    return parts;
}

