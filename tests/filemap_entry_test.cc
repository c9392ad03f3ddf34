// Replacing a field of an entry of the loaded map: where the new line goes,
// and that no other line is touched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "filemap_entry.h"
#include "filemap_reader.h"

namespace {

// A map in memory as the reader leaves it: the text followed by a NUL byte
// and room for a word, its lines parsed into entries.
class FilemapEntryRewrite : public ::testing::Test {
protected:
    void load(const std::string& map)
    {
        text_ = map + std::string(8, '\0');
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

TEST_F(FilemapEntryRewrite, ShorterLineStaysInPlaceWithItsLineEnd)
{
    load(three_lines);
    const char* line = entry(0).line;
    entry(0).rewrite(FIELD_PATHNAME, "/a");
    EXPECT_EQ(entry(0).fields_text(), "A.B;CAT;FS;/a;;0;");
    EXPECT_EQ(entry(0).text(), line);
    EXPECT_TRUE(ends_in_line_end(entry(0)));
    EXPECT_EQ(entry(0).pathname(), "/a");
    EXPECT_EQ(entry(1).fields_text(), "C.D;CAT;FS;/c;;0;");
}

TEST_F(FilemapEntryRewrite, LineThatFillsItsRoomTakesTheLineEndsPlace)
{
    load(three_lines);
    // 33 bytes: the line as read and its line end.
    entry(0).rewrite(FIELD_PATHNAME, "/data/a/long/path/");
    EXPECT_EQ(entry(0).fields_text(), "A.B;CAT;FS;/data/a/long/path/;;0;");
    EXPECT_EQ(entry(0).text(), entry(0).line);
    EXPECT_FALSE(ends_in_line_end(entry(0)));
    EXPECT_EQ(entry(1).fields_text(), "C.D;CAT;FS;/c;;0;");
}

TEST_F(FilemapEntryRewrite, LongerLineTakesTheSlackOfTheLineBefore)
{
    load(three_lines);
    entry(0).rewrite(FIELD_PATHNAME, "/a");
    // Line 2 has 18 bytes of its own and the 15 that line 1 gave up.
    entry(1).rewrite(FIELD_PATHNAME, "/c/a/longer/path");
    EXPECT_EQ(entry(1).fields_text(), "C.D;CAT;FS;/c/a/longer/path;;0;");
    EXPECT_EQ(entry(1).text(), entry(0).line + 18);
    EXPECT_TRUE(ends_in_line_end(entry(1)));
    EXPECT_EQ(entry(0).fields_text(), "A.B;CAT;FS;/a;;0;");
    EXPECT_EQ(entry(2).fields_text(), "E.F;CAT;FS;/e;;0;");
}

TEST_F(FilemapEntryRewrite, LongerLineThanItsRoomMovesOutAndGivesUpItsBytes)
{
    load(three_lines);
    entry(0).rewrite(FIELD_PATHNAME, "/data/a/much/longer/path/than/before");
    EXPECT_EQ(entry(0).fields_text(), "A.B;CAT;FS;/data/a/much/longer/path/than/before;;0;");
    EXPECT_FALSE(in_map(entry(0)));
    EXPECT_TRUE(ends_in_line_end(entry(0)));
    // The next line that grows begins where line 1 began.
    entry(1).rewrite(FIELD_PATHNAME, "/c/longer/path/name");
    EXPECT_EQ(entry(1).fields_text(), "C.D;CAT;FS;/c/longer/path/name;;0;");
    EXPECT_EQ(entry(1).text(), entry(0).line);
    EXPECT_EQ(entry(0).fields_text(), "A.B;CAT;FS;/data/a/much/longer/path/than/before;;0;");
    EXPECT_EQ(entry(2).fields_text(), "E.F;CAT;FS;/e;;0;");
}

TEST_F(FilemapEntryRewrite, SlackIsNotTakenPastALineLeftAlone)
{
    load(three_lines);
    entry(0).rewrite(FIELD_PATHNAME, "/a");
    // Line 3 follows line 2, which kept its bytes: it has its own 18 only.
    entry(2).rewrite(FIELD_PATHNAME, "/e/longer/path");
    EXPECT_EQ(entry(2).fields_text(), "E.F;CAT;FS;/e/longer/path;;0;");
    EXPECT_FALSE(in_map(entry(2)));
    EXPECT_EQ(entry(1).fields_text(), "C.D;CAT;FS;/c;;0;");
}

TEST_F(FilemapEntryRewrite, SecondRewriteOfALine)
{
    load(three_lines);
    entry(0).rewrite(FIELD_PATHNAME, "/a/b");
    entry(0).rewrite(FIELD_CATALOG, "C");
    EXPECT_EQ(entry(0).fields_text(), "A.B;C;FS;/a/b;;0;");
    EXPECT_EQ(entry(0).text(), entry(0).line);
    EXPECT_TRUE(ends_in_line_end(entry(0)));
    entry(0).rewrite(FIELD_CATALOG, "LONGCAT");
    EXPECT_EQ(entry(0).fields_text(), "A.B;LONGCAT;FS;/a/b;;0;");
    EXPECT_EQ(entry(1).fields_text(), "C.D;CAT;FS;/c;;0;");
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
