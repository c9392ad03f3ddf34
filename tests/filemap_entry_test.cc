// Replacing a field of an entry of the loaded map: where the new line goes,
// and that no other line is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_scan.h"
#include "console.h"
#include "filemap_entry.h"
#include "filemap_reader.h"

namespace {

// Where a line's text stands: at an offset of the map, or in storage of its
// own.
constexpr long own_storage = -1;

// A map in memory as the reader leaves it: the text followed by a window of
// NUL bytes, which the scan may read, its lines parsed into entries.
class FilemapEntryRewrite : public ::testing::Test {
protected:
    void load(const std::string& map)
    {
        text_ = map + std::string(window_bytes, '\0');
        entries_.resize(map.size() / 6 + 1);
        reader_log log;
        const std::size_t n =
            parse_map_lines(text_.data(), text_.data() + map.size(), 1, "test.map", entries_.data(), log);
        ASSERT_TRUE(log.list().empty());
        entries_.resize(n);
        size_ = map.size();
        set_loaded_map(text_.data(), size_);
        forget_entry_texts();
    }
    void TearDown() override
    {
        set_loaded_map(nullptr, 0);
        forget_entry_texts();
    }

    bool in_map(const filemap_entry& e) const { return e.text() >= text_.data() && e.text() < text_.data() + size_; }
    long offset_in_map(const filemap_entry& e) const { return in_map(e) ? e.text() - text_.data() : own_storage; }
    // Whether the writer finds the line end right behind the text.
    static bool ends_in_line_end(const filemap_entry& e) { return e.text()[e.fields_text().size()] == '\n'; }
    filemap_entry& entry(std::size_t i) { return entries_[i]; }

private:
    std::string text_;
    std::size_t size_ = 0;
    std::vector<filemap_entry> entries_;
};

const std::string three_lines =
    "A.B;CAT;FS;/data/a/long/path;;0;\n"  // 33 bytes with its line end
    "C.D;CAT;FS;/c;;0;\n"
    "E.F;CAT;FS;/e;;0;\n";

struct rewrite_step {
    std::size_t entry;
    int field;
    const char* value;
};

struct rewrite_case {
    const char* name;
    std::vector<rewrite_step> steps;
    // Per entry afterwards: its fields, where they stand, and whether the
    // line end follows them there.
    std::vector<const char*> fields;
    std::vector<long> place;
    std::vector<bool> line_end;
};

TEST_F(FilemapEntryRewrite, PlacesTheNewLine)
{
    // Lines 2 and 3 begin at 33 and 51.
    const std::vector<rewrite_case> cases = {
        {"ShorterLineStaysInPlace",
         {{0, FIELD_PATHNAME, "/a"}},
         {"A.B;CAT;FS;/a;;0;", "C.D;CAT;FS;/c;;0;", "E.F;CAT;FS;/e;;0;"},
         {0, 33, 51},
         {true, true, true}},
        {"LineThatFillsItsRoomTakesTheLineEndsPlace",
         {{0, FIELD_PATHNAME, "/data/a/long/path/"}},
         {"A.B;CAT;FS;/data/a/long/path/;;0;", "C.D;CAT;FS;/c;;0;", "E.F;CAT;FS;/e;;0;"},
         {0, 33, 51},
         {false, true, true}},
        {"LongerLineTakesTheSlackOfTheLineBefore",
         {{0, FIELD_PATHNAME, "/a"}, {1, FIELD_PATHNAME, "/c/a/longer/path"}},
         {"A.B;CAT;FS;/a;;0;", "C.D;CAT;FS;/c/a/longer/path;;0;", "E.F;CAT;FS;/e;;0;"},
         {0, 18, 51},
         {true, true, true}},
        {"LineLongerThanItsRoomMovesOutAndLeavesItsBytesToTheNext",
         {{0, FIELD_PATHNAME, "/data/a/much/longer/path/than/before"}, {1, FIELD_PATHNAME, "/c/longer/path/name"}},
         {"A.B;CAT;FS;/data/a/much/longer/path/than/before;;0;", "C.D;CAT;FS;/c/longer/path/name;;0;",
          "E.F;CAT;FS;/e;;0;"},
         {own_storage, 0, 51},
         {true, true, true}},
        {"SlackIsNotTakenPastALineLeftAlone",
         {{0, FIELD_PATHNAME, "/a"}, {2, FIELD_PATHNAME, "/e/longer/path"}},
         {"A.B;CAT;FS;/a;;0;", "C.D;CAT;FS;/c;;0;", "E.F;CAT;FS;/e/longer/path;;0;"},
         {0, 33, own_storage},
         {true, true, true}},
        {"SecondRewriteShrinksInPlace",
         {{0, FIELD_PATHNAME, "/a/b"}, {0, FIELD_CATALOG, "C"}},
         {"A.B;C;FS;/a/b;;0;", "C.D;CAT;FS;/c;;0;", "E.F;CAT;FS;/e;;0;"},
         {0, 33, 51},
         {true, true, true}},
        {"SecondRewriteGrowsPastItsText",
         {{0, FIELD_PATHNAME, "/a/b"}, {0, FIELD_CATALOG, "LONGCAT"}},
         {"A.B;LONGCAT;FS;/a/b;;0;", "C.D;CAT;FS;/c;;0;", "E.F;CAT;FS;/e;;0;"},
         {own_storage, 33, 51},
         {true, true, true}},
    };
    for (const rewrite_case& c : cases) {
        SCOPED_TRACE(c.name);
        load(three_lines);
        for (const rewrite_step& step : c.steps)
            entry(step.entry).rewrite(step.field, step.value);
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            SCOPED_TRACE("entry " + std::to_string(i + 1));
            EXPECT_EQ(entry(i).fields_text(), c.fields[i]);
            EXPECT_EQ(offset_in_map(entry(i)), c.place[i]);
            EXPECT_EQ(ends_in_line_end(entry(i)), c.line_end[i]);
        }
    }
}

TEST_F(FilemapEntryRewrite, ValueTakenFromTheLineItself)
{
    load(three_lines);
    entry(0).rewrite(FIELD_CATALOG, entry(0).dataset());
    EXPECT_EQ(entry(0).fields_text(), "A.B;A.B;FS;/data/a/long/path;;0;");
    // The value stays readable: the line it lies in is not written over.
    const std::string_view type = entry(1).type();
    entry(1).rewrite(FIELD_DATASET, type);
    EXPECT_EQ(entry(1).fields_text(), "FS;CAT;FS;/c;;0;");
    EXPECT_EQ(type, "FS");
    EXPECT_EQ(entry(2).fields_text(), "E.F;CAT;FS;/e;;0;");
}

TEST_F(FilemapEntryRewrite, LineWithATextOfItsOwnGetsANewOne)
{
    load(three_lines);
    entry(0).set(FIELD_CATALOG, "X");
    const char* own = entry(0).text();
    entry(0).rewrite(FIELD_PATHNAME, "/a");
    EXPECT_EQ(entry(0).fields_text(), "A.B;X;FS;/a;;0;");
    EXPECT_FALSE(in_map(entry(0)));
    EXPECT_NE(entry(0).text(), own);
    EXPECT_EQ(entry(0).as_read(FIELD_CATALOG), "CAT");
}

}  // namespace
