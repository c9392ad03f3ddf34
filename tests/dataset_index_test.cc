// The index that matches a table's names against the map: every pair of a
// table row and a map entry of the same name, rows in table order and for
// each the entries in map order.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dataset_index.h"
#include "filemap_reader.h"
#include "parallel.h"
#include "filemap.h"

namespace {

// (table row, map entry), by their places.
using pair_list = std::vector<std::pair<std::size_t, std::size_t>>;

class DatasetIndex : public ::testing::Test {
protected:
    void TearDown() override { filemap_list.clear(); }

    // Loads a map of one entry per name, in this order.
    static void load_map(const std::vector<std::string>& names)
    {
        std::string text;
        for (const auto& name : names)
            text += name + ";CAT;FS;/p;;0;\n";
        orv_load_file_map_from(text);
        ASSERT_EQ(filemap_list.size(), names.size());
    }

    // The pairs of the table against the loaded map.
    static pair_list pairs_of(const std::vector<std::string>& table)
    {
        dataset_index index;
        index.build_for(table, [](const std::string& name) { return std::string_view(name); });
        pair_list pairs;
        index.for_each_pair(table, [&](const std::string& row, const filemap_entry& entry) {
            pairs.emplace_back(static_cast<std::size_t>(&row - table.data()),
                               static_cast<std::size_t>(&entry - filemap_list.data()));
        });
        return pairs;
    }
};

struct index_case {
    const char* name;
    std::vector<std::string> map;
    std::vector<std::string> table;
    pair_list expected;
};

TEST_F(DatasetIndex, PairsInTableOrderThenMapOrder)
{
    const std::vector<index_case> cases = {
        {"a name once in each", {"A.B", "C.D"}, {"C.D"}, {{0, 1}}},
        {"a name twice in the map", {"A.B", "C.D", "A.B"}, {"A.B"}, {{0, 0}, {0, 2}}},
        {"a name twice in the table", {"A.B", "C.D"}, {"A.B", "C.D", "A.B"}, {{0, 0}, {1, 1}, {2, 0}}},
        {"a name several times in both",
         {"A", "B", "A", "C", "A"},
         {"A", "B", "A"},
         {{0, 0}, {0, 2}, {0, 4}, {1, 1}, {2, 0}, {2, 2}, {2, 4}}},
        {"rows in table order, not map order", {"A", "B", "C"}, {"C", "A", "B"}, {{0, 2}, {1, 0}, {2, 1}}},
        {"no name of the table in the map", {"A.B", "C.D"}, {"X.Y", "A.B.C", "A"}, {}},
        {"case and prefixes do not match", {"A.B", "a.b", "A.BC"}, {"a.B", "A.B", "A.BC."}, {{1, 0}}},
        {"an empty table", {"A.B"}, {}, {}},
        {"an empty map", {}, {"A.B"}, {}},
        {"an empty name matches an empty name", {"", "A"}, {""}, {{0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load_map(c.map);
        EXPECT_EQ(pairs_of(c.table), c.expected);
    }
}

// A map large enough to be looked up in several pieces links the entries of
// a name in map order across the pieces' borders.
TEST_F(DatasetIndex, EntriesOfANameStayInMapOrderAcrossPieces)
{
    const std::size_t entries = 100000;
    std::vector<std::string> map;
    map.reserve(entries);
    for (std::size_t i = 0; i < entries; ++i)
        map.push_back(i % 1000 == 7 ? "NAMED.OFTEN" : "OTHER." + std::to_string(i % 5000));
    load_map(map);
    const std::vector<std::string> table = {"OTHER.42", "NAMED.OFTEN", "MISSING", "OTHER.42"};
    pair_list expected;
    for (std::size_t row = 0; row < table.size(); ++row) {
        for (std::size_t i = 0; i < entries; ++i) {
            if (map[i] == table[row])
                expected.emplace_back(row, i);
        }
    }
    EXPECT_EQ(pairs_of(table), expected);
}

// The entries the table names, walked in map order in pieces, come with
// the rows of their name and their place among the entries of that name.
TEST_F(DatasetIndex, MatchesInMapOrderKnowTheirRowsAndPlace)
{
    const std::size_t entries = 100000;
    std::vector<std::string> map;
    for (std::size_t i = 0; i < entries; ++i)
        map.push_back(i % 1000 == 7 ? "NAMED.OFTEN" : "OTHER." + std::to_string(i % 5000));
    load_map(map);
    const std::vector<std::string> table = {"OTHER.42", "NAMED.OFTEN", "MISSING", "OTHER.42"};
    dataset_index index;
    index.build_for(table, [](const std::string& name) { return std::string_view(name); });
    // What each entry should come with, from the map alone.
    std::vector<std::size_t> expected;
    std::vector<std::uint32_t> expected_at;
    std::size_t seen_often = 0, seen_42 = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        if (map[i] == "NAMED.OFTEN") {
            expected.push_back(i);
            expected_at.push_back(static_cast<std::uint32_t>(seen_often++));
        } else if (map[i] == "OTHER.42") {
            expected.push_back(i);
            expected_at.push_back(static_cast<std::uint32_t>(seen_42++));
        }
    }
    ASSERT_EQ(index.matches(), expected.size());
    std::vector<std::size_t> got;
    std::vector<std::uint32_t> got_at;
    const std::size_t pieces = 7;
    for (std::size_t k = 0; k < pieces; ++k) {
        const auto [from, to] = piece_of(0, index.matches(), pieces, k);
        index.for_each_match(index.all_matches().subspan(from, to - from),
                             [&](std::span<const std::uint32_t> rows, std::uint32_t entry, std::uint32_t at) {
            got.push_back(entry);
            got_at.push_back(at);
            const std::vector<std::uint32_t> rows_of_name(rows.begin(), rows.end());
            const std::vector<std::uint32_t> named_by = map[entry] == "OTHER.42" ? std::vector<std::uint32_t>{0, 3}
                                                                                 : std::vector<std::uint32_t>{1};
            EXPECT_EQ(rows_of_name, named_by);
        });
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(got_at, expected_at);
}

// A large table finds every pair as a small one does, with each name given
// again far down the table.
TEST_F(DatasetIndex, LargeTableFindsEveryPair)
{
    std::vector<std::string> map;
    for (std::size_t i = 0; i < 60000; ++i)
        map.push_back("N." + std::to_string(i % 45000));
    load_map(map);
    std::vector<std::string> table;
    for (std::size_t j = 0; j < 90000; ++j)
        table.push_back("N." + std::to_string(j * 7 % 50000));
    std::unordered_map<std::string, std::vector<std::size_t>> entries_of;
    for (std::size_t i = 0; i < map.size(); ++i)
        entries_of[map[i]].push_back(i);
    pair_list expected;
    for (std::size_t row = 0; row < table.size(); ++row) {
        for (std::size_t i : entries_of[table[row]])
            expected.emplace_back(row, i);
    }
    ASSERT_GT(expected.size(), 80000u);
    EXPECT_TRUE(pairs_of(table) == expected);
}

}  // namespace
