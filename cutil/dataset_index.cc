#include "steps.h"

#include <cstring>

std::uint32_t name_hash(std::string_view name, std::uint64_t seed)
{
    const std::uint64_t k = 0x9e3779b97f4a7c15ull;
    std::uint64_t h = (seed + name.size()) * k;
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, name.data() + i, sizeof w);
        h = (h ^ w) * k;
        h ^= h >> 29;
    }
    if (i < name.size()) {
        std::uint64_t w = 0;
        std::memcpy(&w, name.data() + i, name.size() - i);
        h = (h ^ w) * k;
        h ^= h >> 29;
    }
    h *= k;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

std::uint32_t dataset_index::hash(std::string_view name)
{
    return name_hash(name, 0);
}

std::size_t dataset_index::find(std::string_view name, std::uint32_t h, std::size_t* free_slot) const
{
    const std::uint8_t t = tag(h);
    for (std::size_t s = h & mask_;; s = (s + 1) & mask_) {
        if (tags_[s] == 0) {
            if (free_slot != nullptr)
                *free_slot = s;
            return npos;
        }
        if (tags_[s] == t && slots_[s].hash == h && names_[slots_[s].name] == name)
            return s;
    }
}

void dataset_index::build(const std::vector<std::string_view>& names)
{
    std::size_t size = 16;
    while (size < names.size() * 2)
        size *= 2;
    slots_.assign(size, slot{});
    tags_.assign(size, 0);
    mask_ = size - 1;
    names_.clear();
    for (std::string_view name : names) {
        std::uint32_t h = hash(name);
        std::size_t free_slot;
        if (find(name, h, &free_slot) == npos) {
            slots_[free_slot] = {h, static_cast<std::uint32_t>(names_.size())};
            tags_[free_slot] = tag(h);
            names_.push_back(name);
        }
    }
    first_.assign(names_.size(), none);
    last_.assign(names_.size(), none);
    next_.assign(filemap_list.size(), none);
    for (std::size_t i = 0; i < filemap_list.size(); ++i) {
        std::string_view name = filemap_list[i].dataset();
        const std::size_t at = find(name, hash(name));
        if (at == npos)
            continue;
        const std::uint32_t k = slots_[at].name;
        auto entry = static_cast<std::uint32_t>(i);
        if (first_[k] == none)
            first_[k] = entry;
        else
            next_[last_[k]] = entry;
        last_[k] = entry;
    }
}
