#include "dataset_index.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "name_hash.h"
#include "parallel.h"

std::uint32_t dataset_index::hash(std::string_view name)
{
    return static_cast<std::uint32_t>(text_hash(name));
}

std::uint32_t dataset_index::find(std::string_view name, std::uint32_t h, std::size_t* free_slot) const
{
    const std::uint8_t t = tag(h);
    for (std::size_t s = h & mask_;; s = (s & ~region_mask_) | ((s + 1) & region_mask_)) {
        if (tags_[s] == 0) {
            if (free_slot != nullptr)
                *free_slot = s;
            return none;
        }
        if (tags_[s] == t && slots_[s].hash == h && names_[slots_[s].name] == name)
            return slots_[s].name;
    }
}

void dataset_index::build(std::vector<std::string_view> table_names, bool names_only)
{
    names_ = std::move(table_names);
    const std::vector<std::string_view>& names = names_;
    std::size_t size = 16;
    while (size < names.size() * 2)
        size *= 2;
    slots_.assign(size, slot{});
    tags_.assign(size, 0);
    mask_ = size - 1;
    // The names are hashed in pieces at once; each row's slot is then asked
    // for well before the row is put in.
    std::vector<std::uint32_t> row_hash(names.size());
    const std::size_t row_pieces = parallel_pieces(names.size(), min_piece_entries);
    run_pieces(row_pieces, [&](std::size_t k) {
        const auto [from, to] = piece_of(0, names.size(), row_pieces, k);
        for (std::size_t j = from; j < to; ++j)
            row_hash[j] = hash(names[j]);
    });
    row_name_.resize(names.size());
    // The slots are cut into regions, a name probing only in the region of
    // its first slot, and the rows are put in a region at a time at once:
    // each region takes its rows in table order, so a name is still known
    // by its first row. Regions that one of them would fill more than half
    // make one region of all.
    std::size_t regions = std::bit_floor(row_pieces);
    while (regions > 1) {
        std::vector<std::size_t> in_region(regions, 0);
        const std::size_t shift = std::countr_zero(size / regions);
        for (std::uint32_t h : row_hash)
            ++in_region[(h & mask_) >> shift];
        if (*std::max_element(in_region.begin(), in_region.end()) * 2 <= size / regions)
            break;
        regions = 1;
    }
    region_mask_ = size / regions - 1;
    const std::size_t shift = std::countr_zero(size / regions);
    run_pieces(regions, [&](std::size_t r) {
        const std::size_t ahead = 8;
        std::size_t coming[ahead];  // the region's next rows, asked for early
        std::size_t got = 0, next = 0;
        auto take_next = [&] {
            while (next < names.size() && ((row_hash[next] & mask_) >> shift) != r)
                ++next;
            return next < names.size() ? next++ : names.size();
        };
        for (; got < ahead; ++got) {
            coming[got] = take_next();
            if (coming[got] < names.size()) {
                __builtin_prefetch(&tags_[row_hash[coming[got]] & mask_]);
                __builtin_prefetch(&slots_[row_hash[coming[got]] & mask_]);
            }
        }
        for (std::size_t i = 0;; ++i) {
            const std::size_t j = coming[i % ahead];
            if (j >= names.size())
                break;
            const std::size_t later = take_next();
            coming[i % ahead] = later;
            if (later < names.size()) {
                __builtin_prefetch(&tags_[row_hash[later] & mask_]);
                __builtin_prefetch(&slots_[row_hash[later] & mask_]);
            }
            const std::uint32_t h = row_hash[j];
            std::size_t free_slot = 0;
            std::uint32_t name = find(names[j], h, &free_slot);
            if (name == none) {
                name = static_cast<std::uint32_t>(j);
                slots_[free_slot] = {name, h};
                tags_[free_slot] = tag(h);
            }
            row_name_[j] = name;
        }
    });
    // The rows of each name, put together the same way.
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
    complete_ = false;
    if (names_only)
        return;
    // The map is looked up in pieces at once.
    const std::size_t ready = filemap_list.size();
    const std::size_t count = parallel_pieces(ready, min_piece_entries);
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
    complete_ = true;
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
    // The tags are far larger than the caches left beside the map that
    // streams through them: each entry's is asked for well before its turn.
    const std::size_t ahead = 16;
    std::uint32_t hashes[ahead];
    std::size_t hashed[ahead];  // the entry each hash is of
    std::fill(std::begin(hashed), std::end(hashed), SIZE_MAX);
    for (std::size_t i = from; i < to; ++i) {
        if (hashed[i % ahead] != i) {
            hashes[i % ahead] = hash(filemap_list[i].dataset());
            hashed[i % ahead] = i;
        }
        const std::uint32_t h = hashes[i % ahead];
        if (i + ahead < to) {
            const std::uint32_t later = hash(filemap_list[i + ahead].dataset());
            hashes[i % ahead] = later;
            hashed[i % ahead] = i + ahead;
            __builtin_prefetch(&tags_[later & mask_]);
            __builtin_prefetch(&slots_[later & mask_]);
        }
        // Halfway there, an entry that looks named has the name it would be
        // compared with asked for as well: where the name lies, then the
        // name itself.
        if (const std::size_t j = (i + ahead / 2) % ahead; hashed[j] == i + ahead / 2) {
            const std::uint32_t soon = hashes[j];
            const std::size_t s = soon & mask_;
            if (tags_[s] == tag(soon) && slots_[s].hash == soon)
                __builtin_prefetch(&names_[slots_[s].name]);
        }
        if (const std::size_t j = (i + ahead / 4) % ahead; hashed[j] == i + ahead / 4) {
            const std::uint32_t soon = hashes[j];
            const std::size_t s = soon & mask_;
            if (tags_[s] == tag(soon) && slots_[s].hash == soon)
                __builtin_prefetch(names_[slots_[s].name].data());
        }
        const std::uint32_t name = find(filemap_list[i].dataset(), h);
        if (name != none)
            found.push_back({static_cast<std::uint32_t>(i), name, 0});
    }
}
