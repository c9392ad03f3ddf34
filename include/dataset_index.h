// The map entries that a table names, found in time linear in both.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "filemap.h"

// The map entries named by a table, for matching the table against the map
// in time linear in both: the table's names are indexed (a table is small
// beside a map, so its index stays near the cache), the map is walked once,
// and the entries of one name are found in map order.
class dataset_index {
public:
    // Indexes the names, one per table row, and finds the map entries whose
    // current dataset name is one of them.
    void build(const std::vector<std::string_view>& names);
    // Builds the index from a table's rows, name_of(row) giving a name.
    template <class Table, class Name>
    void build_for(const Table& table, Name name_of)
    {
        std::vector<std::string_view> names;
        names.reserve(table.size());
        for (const auto& t : table)
            names.push_back(name_of(t));
        build(names);
    }
    // Calls f(table row, map entry) for every matching pair: rows in table
    // order, for each the map entries of its name in map order. The table is
    // the one the index was built from.
    template <class Table, class F>
    void for_each_pair(Table& table, F&& f) const
    {
        const std::size_t rows = row_first_.size();
        for (std::size_t j = 0; j < rows; ++j) {
            // The entries lie anywhere in the map: the coming ones are asked
            // for while this one is worked on.
            if (j + 8 < rows && row_first_[j + 8] != none) {
                __builtin_prefetch(&filemap_list[row_first_[j + 8]]);
                __builtin_prefetch(&next_[row_first_[j + 8]]);
            }
            if (j + 4 < rows && row_first_[j + 4] != none)
                __builtin_prefetch(filemap_list[row_first_[j + 4]].text());
            for (std::uint32_t i = row_first_[j]; i != none; i = next_[i])
                f(table[j], filemap_list[i]);
        }
    }

private:
    static constexpr std::uint32_t none = UINT32_MAX;
    static constexpr std::size_t min_piece_entries = 16384;
    struct match {
        std::uint32_t entry;
        std::uint32_t slot;
    };
    // The entries [from, to) of the map whose name is in the index, in
    // map order, with the slot of their name.
    void find_matches(std::size_t from, std::size_t to, std::vector<match>& found) const;
    // A name of the table. The slot's number is the name's number.
    struct slot {
        const char* name = nullptr;
        std::uint32_t hash = 0;
        std::uint32_t length = 0;
    };
    static constexpr std::size_t npos = SIZE_MAX;
    static std::uint32_t hash(std::string_view name);
    static std::uint8_t tag(std::uint32_t h) { return static_cast<std::uint8_t>((h >> 24) | 1); }
    // The slot of the name, or npos; `free_slot` gets where it would go.
    std::size_t find(std::string_view name, std::uint32_t h, std::size_t* free_slot = nullptr) const;
    // Open addressing. A byte per slot, 0 when free, else a part of the
    // hash, is looked at first: the tags of a large table stay in cache
    // where the slots would not, and most map entries are not named.
    std::vector<std::uint8_t> tags_;
    std::vector<slot> slots_;
    std::vector<std::uint32_t> next_;       // per map entry: the next of its name
    std::vector<std::uint32_t> row_first_;  // per table row: the first map entry of its name
    std::size_t mask_ = 0;
};
