// Replacing a field of an entry of the loaded map: the new line goes to
// storage of its own, and no other line is touched.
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
        diagnostics log;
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

TEST_F(FilemapEntryRewrite, NewLineInStorageOfItsOwn)
{
    load(three_lines);
    entry(0).set(FIELD_PATHNAME, "/a");
    EXPECT_EQ(entry(0).fields_text(), "A.B;CAT;FS;/a;;0;");
    EXPECT_EQ(offset_in_map(entry(0)), own_storage);
    EXPECT_TRUE(ends_in_line_end(entry(0)));
    EXPECT_TRUE(entry(0).line_end_follows(entry(0).fields_text()));
    EXPECT_EQ(entry(0).as_read(FIELD_PATHNAME), "/data/a/long/path");
    // The lines around it stay where they were read.
    EXPECT_EQ(offset_in_map(entry(1)), 33);
    EXPECT_EQ(entry(1).fields_text(), "C.D;CAT;FS;/c;;0;");
    EXPECT_EQ(offset_in_map(entry(2)), 51);
}

TEST_F(FilemapEntryRewrite, ValueTakenFromTheLineItself)
{
    load(three_lines);
    entry(0).set(FIELD_CATALOG, entry(0).dataset());
    EXPECT_EQ(entry(0).fields_text(), "A.B;A.B;FS;/data/a/long/path;;0;");
    const std::string_view type = entry(1).type();
    entry(1).set(FIELD_DATASET, type);
    EXPECT_EQ(entry(1).fields_text(), "FS;CAT;FS;/c;;0;");
    EXPECT_EQ(type, "FS");
    EXPECT_EQ(entry(2).fields_text(), "E.F;CAT;FS;/e;;0;");
}

TEST_F(FilemapEntryRewrite, SecondChangeKeepsTheFirst)
{
    load(three_lines);
    entry(0).set(FIELD_CATALOG, "X");
    const char* own = entry(0).text();
    entry(0).set(FIELD_PATHNAME, "/a");
    EXPECT_EQ(entry(0).fields_text(), "A.B;X;FS;/a;;0;");
    EXPECT_FALSE(in_map(entry(0)));
    EXPECT_NE(entry(0).text(), own);
    EXPECT_EQ(entry(0).as_read(FIELD_CATALOG), "CAT");
}

}  // namespace
