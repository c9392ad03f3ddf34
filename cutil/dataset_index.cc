// The index of a table's dataset names and the map entries they name.
#include "dataset_index.h"

#include <algorithm>
#include <functional>

#include "parallel.h"

std::uint32_t dataset_index::hash(std::string_view name)
{
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name));
}

std::uint32_t dataset_index::find(std::string_view name, std::uint32_t h, std::size_t* free_slot) const
{
    for (std::size_t s = h & mask_;; s = (s + 1) & mask_) {
        if (slots_[s].name == none) {
            if (free_slot != nullptr)
                *free_slot = s;
            return none;
        }
        if (slots_[s].hash == h && names_[slots_[s].name] == name)
            return slots_[s].name;
    }
}

void dataset_index::build(std::vector<std::string_view> table_names)
{
    names_ = std::move(table_names);
    const std::vector<std::string_view>& names = names_;
    std::size_t size = 16;
    while (size < names.size() * 2)
        size *= 2;
    slots_.assign(size, slot{});
    mask_ = size - 1;
    // A name is known by its first row: that row's number is the name's.
    row_name_.resize(names.size());
    for (std::size_t j = 0; j < names.size(); ++j) {
        const std::uint32_t h = hash(names[j]);
        std::size_t free_slot = 0;
        std::uint32_t name = find(names[j], h, &free_slot);
        if (name == none) {
            name = static_cast<std::uint32_t>(j);
            slots_[free_slot] = {name, h};
        }
        row_name_[j] = name;
    }
    // The rows of each name, in table order: counted behind each name's
    // start first, then summed, then taken up as each is put in its place,
    // and moved back.
    row_begin_.assign(names.size() + 1, 0);
    for (std::uint32_t name : row_name_)
        ++row_begin_[name + 1];
    for (std::size_t n = 1; n < row_begin_.size(); ++n)
        row_begin_[n] += row_begin_[n - 1];
    name_rows_.resize(names.size());
    for (std::size_t j = 0; j < names.size(); ++j)
        name_rows_[row_begin_[row_name_[j]]++] = static_cast<std::uint32_t>(j);
    for (std::size_t n = row_begin_.size() - 1; n > 0; --n)
        row_begin_[n] = row_begin_[n - 1];
    row_begin_[0] = 0;
    const std::size_t ready = filemap_list.size();
    const std::size_t count = pieces_for(work_kind::entries, ready);
    std::vector<std::vector<match>> found(count);
    run_pieces(count, [&](std::size_t k) {
        const auto [from, to] = piece_of(0, ready, count, k);
        matches_in(from, to, found[k]);
    });
    complete_with(std::move(found));
}

void dataset_index::complete_with(std::vector<std::vector<match>> found)
{
    const std::vector<std::string_view>& names = names_;
    // The entries found are put together by name, in map order. Those of
    // name n go from begin_[n]: counted behind it first, then summed, then
    // taken up as each is put in its place, and moved back.
    begin_.assign(names.size() + 1, 0);
    std::size_t matches = 0;
    for (const auto& piece : found) {
        for (const match& m : piece)
            ++begin_[m.name + 1];
        matches += piece.size();
    }
    for (std::size_t n = 1; n < begin_.size(); ++n)
        begin_[n] += begin_[n - 1];
    entries_.resize(matches);
    matches_.clear();
    matches_.reserve(matches);
    for (const auto& piece : found) {
        for (match m : piece) {
            m.at = begin_[m.name];  // its place in entries_ for now
            entries_[begin_[m.name]++] = m.entry;
            matches_.push_back(m);
        }
    }
    for (std::size_t n = begin_.size() - 1; n > 0; --n)
        begin_[n] = begin_[n - 1];
    begin_[0] = 0;
    for (match& m : matches_)
        m.at -= begin_[m.name];
}

void dataset_index::matches_in(std::size_t from, std::size_t to, std::vector<match>& found) const
{
    for (std::size_t i = from; i < to; ++i) {
        const std::string_view dataset = filemap_list[i].dataset();
        const std::uint32_t name = find(dataset, hash(dataset));
        if (name != none)
            found.push_back({static_cast<std::uint32_t>(i), name, 0});
    }
}
