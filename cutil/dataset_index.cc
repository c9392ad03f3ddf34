#include "steps.h"

namespace {

std::size_t hash_name(std::string_view name)
{
    // FNV-1a: short keys, no need for more.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
}

}  // namespace

std::size_t dataset_index::find(std::string_view name) const
{
    std::size_t s = hash_name(name) & mask_;
    while (slots_[s] != none && filemap_list[slots_[s]].dataset() != name)
        s = (s + 1) & mask_;
    return s;
}

void dataset_index::build()
{
    std::size_t size = 16;
    while (size < filemap_list.size() * 2)
        size *= 2;
    slots_.assign(size, none);
    mask_ = size - 1;
    next_.assign(filemap_list.size(), none);
    std::vector<std::uint32_t> last(size, none);
    for (std::uint32_t i = 0; i < filemap_list.size(); ++i) {
        std::size_t s = find(filemap_list[i].dataset());
        if (slots_[s] == none)
            slots_[s] = i;
        else
            next_[last[s]] = i;
        last[s] = i;
    }
}
