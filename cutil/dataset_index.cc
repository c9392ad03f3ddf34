#include "steps.h"

std::uint32_t dataset_index::hash(std::string_view name)
{
    // FNV-1a: short keys, no need for more.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::size_t dataset_index::find(std::string_view name, std::uint32_t h) const
{
    std::size_t s = h & mask_;
    while (slots_[s].name != none && (slots_[s].hash != h || names_[slots_[s].name] != name))
        s = (s + 1) & mask_;
    return s;
}

void dataset_index::build(const std::vector<std::string_view>& names)
{
    std::size_t size = 16;
    while (size < names.size() * 2)
        size *= 2;
    slots_.assign(size, slot{});
    mask_ = size - 1;
    names_.clear();
    for (std::string_view name : names) {
        std::uint32_t h = hash(name);
        slot& s = slots_[find(name, h)];
        if (s.name == none) {
            s = {h, static_cast<std::uint32_t>(names_.size())};
            names_.push_back(name);
        }
    }
    first_.assign(names_.size(), none);
    last_.assign(names_.size(), none);
    next_.assign(filemap_list.size(), none);
    for (std::size_t i = 0; i < filemap_list.size(); ++i) {
        std::string_view name = filemap_list[i].dataset();
        const slot& s = slots_[find(name, hash(name))];
        if (s.name == none)
            continue;
        auto entry = static_cast<std::uint32_t>(i);
        if (first_[s.name] == none)
            first_[s.name] = entry;
        else
            next_[last_[s.name]] = entry;
        last_[s.name] = entry;
    }
}
