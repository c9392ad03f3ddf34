// The map entries that a table names, found in time linear in both.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "filemap.h"

// The map entries named by a table, for matching the table against the map
// in time linear in both: the table's names are indexed (a table is small
// beside a map, so its index stays near the cache), the map is walked once,
// and the entries of one name are found in map order.
class dataset_index {
public:
    // A map entry whose name is in the index: the entry's number, the
    // number of its name, and its place among the entries of its name (0
    // where the map is looked up a part at a time).
    struct match {
        std::uint32_t entry;
        std::uint32_t name;
        std::uint32_t at;
    };
    // Indexes the names, one per table row, and finds the map entries whose
    // current dataset name is one of them, the map looked up in pieces.
    void build(std::vector<std::string_view> names);
    // Builds the index from a table's rows, name_of(row) giving a name.
    template <class Table, class Name>
    void build_for(const Table& table, Name name_of)
    {
        std::vector<std::string_view> names;
        names.reserve(table.size());
        for (const auto& t : table)
            names.push_back(name_of(t));
        build(std::move(names));
    }
    // Calls f(table row, map entry) for every matching pair: rows in table
    // order, for each the map entries of its name in map order. The table is
    // the one the index was built from.
    template <class Table, class F>
    void for_each_pair(Table& table, F&& f) const
    {
        const std::size_t to = rows();
        for (std::size_t j = 0; j < to; ++j) {
            const std::uint32_t name = row_name_[j];
            for (std::uint32_t k = begin_[name]; k < begin_[name + 1]; ++k)
                f(table[j], filemap_list[entries_[k]]);
        }
    }
    // Calls f(table row) once for every matching pair, in the same order,
    // without looking at the entries.
    template <class Table, class F>
    void for_each_pair_of_rows(Table& table, F&& f) const
    {
        for (std::size_t j = 0; j < rows(); ++j) {
            for (std::size_t k = entries_of_row(j); k > 0; --k)
                f(table[j]);
        }
    }
    // The number of rows of the table; of map entries named by row j; of
    // pairs.
    std::size_t rows() const { return row_name_.size(); }
    std::size_t entries_of_row(std::size_t j) const { return begin_[row_name_[j] + 1] - begin_[row_name_[j]]; }
    std::size_t pairs() const
    {
        std::size_t n = 0;
        for (std::size_t j = 0; j < rows(); ++j)
            n += entries_of_row(j);
        return n;
    }
    // The number of map entries a row names, each once; all of them, in
    // map order.
    std::size_t matches() const { return matches_.size(); }
    std::span<const match> all_matches() const { return matches_; }
    // Calls f(rows, entry, at) for the matches given (a part of
    // all_matches), in map order: the rows of the
    // entry's name, in table order, as a span of their numbers; the entry's
    // number; its place among the entries of its name. Walking the map's
    // order keeps the entries' pages and lines near each other, where the
    // table's order finds each cold.
    template <class F>
    void for_each_match(std::span<const match> matches, F&& f) const
    {
        for (const match m : matches)
            f(rows_of(m.name), m.entry, m.at);
    }
    // The rows of a name, in table order, as a span of their numbers.
    std::span<const std::uint32_t> rows_of(std::uint32_t name) const
    {
        return {name_rows_.data() + row_begin_[name], row_begin_[name + 1] - row_begin_[name]};
    }

private:
    // The entries [from, to) of the map whose name is in the index, in map
    // order, appended to `found`.
    void matches_in(std::size_t from, std::size_t to, std::vector<match>& found) const;
    // The matches the pieces found, in map order, put together by name.
    void complete_with(std::vector<std::vector<match>> found);
    // A name of the table, known by the first row that has it: that row's
    // number is the name's number.
    static constexpr std::uint32_t none = UINT32_MAX;
    struct slot {
        std::uint32_t name = none;  // none where free
        std::uint32_t hash = 0;
    };
    static std::uint32_t hash(std::string_view name);
    // The number of the name, or none; `free_slot` gets where it would go.
    std::uint32_t find(std::string_view name, std::uint32_t h, std::size_t* free_slot = nullptr) const;
    // Open addressing, twice as many slots as rows at least.
    std::vector<slot> slots_;
    std::size_t mask_ = 0;
    std::vector<std::string_view> names_;  // per row
    std::vector<std::uint32_t> row_name_;  // per table row: the number of its name
    // The map entries of each name, in map order: those of name n are
    // entries_[begin_[n]] up to entries_[begin_[n + 1]].
    std::vector<std::uint32_t> begin_;
    std::vector<std::uint32_t> entries_;
    std::vector<match> matches_;  // in map order
    // The rows of each name, in table order, alike: name_rows_[row_begin_[n]]
    // up to name_rows_[row_begin_[n + 1]].
    std::vector<std::uint32_t> row_begin_;
    std::vector<std::uint32_t> name_rows_;
};
