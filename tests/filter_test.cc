// The entry filter and the listing of matching entries (-p): the class
// table, the substring and GDG tests, the three forms of the listing line.
#include <gtest/gtest.h>

#include <optional>

#include "filemap.h"
#include "listing.h"
#include "options.h"
#include "run_trel.h"
#include "select.h"

namespace {

// The class table: one entry of each kind the class test tells apart.
const char* const class_map = "FS.ZERO;CAT;FS;/fs/zero;;0;\n"
                              "FS.GDG3;CAT;FS;/fs/gdg3;;3;\n"
                              "FS.NEG;CAT;FS;/fs/neg;;-1;\n"
                              "FS.EMPTY;CAT;FS;/fs/empty;;;\n"
                              "FS.ZZ;CAT;FS;/fs/zz;;00;\n"
                              "FS.ABC;CAT;FS;/fs/abc;;abc;\n"
                              "FS.BL7;CAT;FS;/fs/bl7;; 7;\n"
                              "VS.ZERO;CAT;VS;/vs/zero;;0;\n"
                              "VS.GDG5;CAT;VS;/vs/gdg5;;5;\n"
                              "VS.LIB;__LIB;VS;/vs/lib;;0;\n"
                              "LIB.ZERO;__LIB;FS;/lib/zero;;0;\n"
                              "LIB.GDG2;__LIB;FS;/lib/gdg2;;2;\n"
                              "ODD.XFS;CAT;XFS;/odd/xfs;;0;\n"
                              "ODD.XVS;CAT;XVS;/odd/xvs;;0;\n"
                              "LOW.FS;CAT;fs;/low/fs;;0;\n"
                              "NOT.LIB;__LIBX;FS;/notlib;;0;\n";

// The same entries as listing lines, by dataset name.
std::string class_line(const std::string& name)
{
    static const std::map<std::string, std::string> lines = {
        {"FS.ZERO", plain_line("FS.ZERO", "CAT", "FS", "/fs/zero")},
        {"FS.GDG3", gdg_line("FS.GDG3", "CAT", "/fs/gdg3", "3")},
        {"FS.NEG", gdg_line("FS.NEG", "CAT", "/fs/neg", "-1")},
        {"FS.EMPTY", gdg_line("FS.EMPTY", "CAT", "/fs/empty", "")},
        {"FS.ZZ", gdg_line("FS.ZZ", "CAT", "/fs/zz", "00")},
        {"FS.ABC", gdg_line("FS.ABC", "CAT", "/fs/abc", "abc")},
        {"FS.BL7", gdg_line("FS.BL7", "CAT", "/fs/bl7", " 7")},
        {"VS.ZERO", plain_line("VS.ZERO", "CAT", "VS", "/vs/zero")},
        {"VS.GDG5", gdg_line("VS.GDG5", "CAT", "/vs/gdg5", "5")},
        {"VS.LIB", lib_line("VS.LIB", "/vs/lib")},
        {"LIB.ZERO", lib_line("LIB.ZERO", "/lib/zero")},
        {"LIB.GDG2", gdg_line("LIB.GDG2", "__LIB", "/lib/gdg2", "2")},
        {"ODD.XFS", plain_line("ODD.XFS", "CAT", "XFS", "/odd/xfs")},
        {"ODD.XVS", plain_line("ODD.XVS", "CAT", "XVS", "/odd/xvs")},
        {"LOW.FS", plain_line("LOW.FS", "CAT", "fs", "/low/fs")},
        {"NOT.LIB", plain_line("NOT.LIB", "__LIBX", "FS", "/notlib")},
    };
    return lines.at(name);
}

const char* const text_map = "SYS1.PROCLIB;CAT;FS;/sys/proclib;;0;\n"
                             "MY.SYS1.DATA;MYCAT;FS;/my/sys1/data;;0;\n"
                             "OTHER.DATA;CAT2;FS;/other/data;;5;\n"
                             "LOWER.DATA;cat;FS;/lower/data;;05;\n"
                             "BLANK.GDG;OTHER;FS;/blank/gdg;;5 ;\n"
                             "EMPTY.GDG;OTHER;FS;/empty/gdg;;;\n"
                             "LIB.CAT;__LIB;FS;/lib/cat;;0;\n";

std::string text_line(const std::string& name)
{
    static const std::map<std::string, std::string> lines = {
        {"SYS1.PROCLIB", plain_line("SYS1.PROCLIB", "CAT", "FS", "/sys/proclib")},
        {"MY.SYS1.DATA", plain_line("MY.SYS1.DATA", "MYCAT", "FS", "/my/sys1/data")},
        {"OTHER.DATA", gdg_line("OTHER.DATA", "CAT2", "/other/data", "5")},
        {"LOWER.DATA", gdg_line("LOWER.DATA", "cat", "/lower/data", "05")},
        {"BLANK.GDG", gdg_line("BLANK.GDG", "OTHER", "/blank/gdg", "5 ")},
        {"EMPTY.GDG", gdg_line("EMPTY.GDG", "OTHER", "/empty/gdg", "")},
        {"LIB.CAT", lib_line("LIB.CAT", "/lib/cat")},
    };
    return lines.at(name);
}

struct filter_case {
    const char* name;
    const char* map;
    std::vector<std::string> options;   // the selection, -p and -i come on top
    std::vector<std::string> selected;  // dataset names, in map order; none: the no-match warning
};

const std::vector<filter_case> filter_cases = {
    {"NoClass",
     class_map,
     {},
     {"FS.ZERO", "FS.GDG3", "FS.NEG", "FS.EMPTY", "FS.ZZ", "FS.ABC", "FS.BL7", "VS.ZERO", "VS.GDG5", "ODD.XFS",
      "ODD.XVS", "LOW.FS", "NOT.LIB"}},
    {"ClassFS", class_map, {"-t", "FS"}, {"FS.ZERO", "FS.NEG", "FS.EMPTY", "FS.ZZ", "FS.ABC", "ODD.XFS", "NOT.LIB"}},
    {"ClassVS", class_map, {"-t", "VS"}, {"VS.ZERO", "VS.GDG5", "VS.LIB", "ODD.XVS"}},
    {"ClassGDG", class_map, {"-t", "GDG"}, {"FS.GDG3", "FS.NEG", "FS.BL7", "VS.GDG5", "LIB.GDG2"}},
    {"ClassLIB", class_map, {"-t", "LIB"}, {"VS.LIB", "LIB.ZERO", "LIB.GDG2"}},
    {"LastClassCounts", class_map, {"-t", "FS", "-t", "LIB"}, {"VS.LIB", "LIB.ZERO", "LIB.GDG2"}},

    {"CatalogSubstring", text_map, {"-c", "CAT"}, {"SYS1.PROCLIB", "MY.SYS1.DATA", "OTHER.DATA"}},
    {"CatalogCaseMatters", text_map, {"-c", "cat"}, {"LOWER.DATA"}},
    {"CatalogEmptyText",
     text_map,
     {"-c", ""},
     {"SYS1.PROCLIB", "MY.SYS1.DATA", "OTHER.DATA", "LOWER.DATA", "BLANK.GDG", "EMPTY.GDG"}},
    {"CatalogOfLibrariesWithoutClass", text_map, {"-c", "__LIB"}, {}},
    {"CatalogOfLibrariesWithClass", text_map, {"-c", "__LIB", "-t", "LIB"}, {"LIB.CAT"}},
    {"DatasetSubstring", text_map, {"-d", "SYS1"}, {"SYS1.PROCLIB", "MY.SYS1.DATA"}},
    {"DatasetCaseMatters", text_map, {"-d", "sys1"}, {}},
    {"PathSubstring", text_map, {"-f", "/data"}, {"MY.SYS1.DATA", "OTHER.DATA", "LOWER.DATA"}},
    {"PathEmptyText",
     text_map,
     {"-f", ""},
     {"SYS1.PROCLIB", "MY.SYS1.DATA", "OTHER.DATA", "LOWER.DATA", "BLANK.GDG", "EMPTY.GDG"}},
    {"GdgExact", text_map, {"-g", "5"}, {"OTHER.DATA"}},
    {"GdgExactEmpty", text_map, {"-g", ""}, {"EMPTY.GDG"}},
    {"GdgExactZero", text_map, {"-g", "0"}, {"SYS1.PROCLIB", "MY.SYS1.DATA"}},
    {"GdgOfALibrary", text_map, {"-g", "0", "-t", "LIB"}, {"LIB.CAT"}},
    {"TwoRules", text_map, {"-c", "CAT", "-d", "DATA"}, {"MY.SYS1.DATA", "OTHER.DATA"}},
    {"ThreeRules", text_map, {"-c", "CAT", "-d", "DATA", "-g", "5"}, {"OTHER.DATA"}},
    {"ClassAndCatalog", text_map, {"-t", "GDG", "-c", "OTHER"}, {"BLANK.GDG"}},
    {"ClassFSWithEmptyGdg", text_map, {"-t", "FS", "-g", ""}, {"EMPTY.GDG"}},
    {"ClassLIBAndPath", text_map, {"-f", "/lib", "-t", "LIB"}, {"LIB.CAT"}},
    {"EveryRuleFails", text_map, {"-c", "CAT", "-d", "NOPE"}, {}},
};

class Filter : public ::testing::TestWithParam<filter_case> {};

void PrintTo(const filter_case& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(Filter, ListsTheSelectedEntriesInMapOrder)
{
    const filter_case& c = GetParam();
    std::string lines;
    for (const auto& name : c.selected)
        lines += c.map == class_map ? class_line(name) : text_line(name);
    const bool none = c.selected.empty();
    expect_run({c.name, {{"in.map", c.map}}, joined(joined({"-i", "in.map", "-p"}, c.options), {"-o", "out.map"}),
                search_listing(lines), none ? no_match_banner("in.map") : "", none ? 1 : 0,
                {{"out.map", none ? std::nullopt : std::optional<std::string>(c.map)}}});
}

INSTANTIATE_TEST_SUITE_P(Selections, Filter, ::testing::ValuesIn(filter_cases), case_name());

// Columns counted from 0: catalog at 48, type at 59, mapped name at 65.
TEST(Listing, ColumnsOfTheThreeForms)
{
    const std::string map = "PROD.PAYROLL.MASTER;MASTERCAT;FS;/data/master;;0;\n"
                            "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ;CAT;VS;/v;;0;\n"
                            "TEN;ABCDEFGHIJ;XFS;/t;;0;\n"
                            "LIB.ZERO;__LIB;VS;/lib/zero;;0;\n"
                            "LIB.TWO;__LIB;FS;/lib/two;;2;\n"
                            "EMPTY;C;FS;/e;;;\n"
                            "ZZ;C;FS;/z;;00;\n";
    const std::vector<trel_case> cases = {
        {"-t VS", {{"in.map", map}}, {"-i", "in.map", "-p", "-t", "VS"},
         search_header() +
             "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDE   CAT        VS    /v\n"
             "LIB.ZERO                                                   LIB   /lib/zero\n" + rule,
         "", 0},
        {"no selection", {{"in.map", map}}, {"-i", "in.map", "-p"},
         search_header() +
             "PROD.PAYROLL.MASTER                             MASTERCAT  FS    /data/master\n"
             "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDE   CAT        VS    /v\n"
             "TEN                                             ABCDEFGHIJ XFS   /t\n"
             "EMPTY                                           C          GDG   /e []\n"
             "ZZ                                              C          GDG   /z [00]\n" + rule,
         "", 0},
        {"-t LIB -g 2", {{"in.map", map}}, {"-i", "in.map", "-p", "-t", "LIB", "-g", "2"},
         search_header() +
             "LIB.TWO                                         __LIB      GDG   /lib/two [2]\n" + rule, "", 0},
    };
    for (const auto& c : cases)
        expect_run(c);
}

TEST(Listing, DatasetCutAtFortyFive)
{
    std::string map;
    std::string expected;
    for (std::size_t n : {44u, 45u, 46u, 48u, 64u}) {
        std::string name(n, 'N');
        map += name + ";C;FS;/p;;0;\n";
        expected += std::string(std::min<std::size_t>(n, 45), 'N') +
                    std::string(48 - std::min<std::size_t>(n, 45), ' ') + "C          FS    /p\n";
    }
    expect_run({"44 to 64 characters", {{"in.map", map}}, {"-i", "in.map", "-p"}, search_listing(expected), "", 0});
}

// The warning ends the run: no change, no output map.
TEST(Listing, NoMatchStopsBeforeTheChangeStep)
{
    expect_run({"-d A -t LIB", {{"in.map", "A;CAT;FS;/a;;0;\nL;__LIB;FS;/l;;0;\n"}},
                {"-i", "in.map", "-p", "-d", "A", "-t", "LIB", "-T", "VS", "-o", "out.map"}, search_listing(""),
                no_match_banner("in.map"), 1, {{"out.map", std::nullopt}}});
}

// The predicate itself, on entries made in memory.
class EntryFilter : public ::testing::Test {
protected:
    void TearDown() override
    {
        h_filter_TYPE.reset();
        h_filter_CATALOG.reset();
        h_filter_DATASET.reset();
        h_filter_FILENAME.reset();
        h_filter_GDG.reset();
    }
};

// An entry whose fields are views into its own line.
struct test_entry {
    std::string text;
    filemap_entry entry;

    test_entry(const std::vector<std::string>& fields)
    {
        for (const auto& f : fields)
            text += f + ";";
        // As the storage of a map: a window of 64 bytes may be read past it.
        text.append(64, '\0');
        entry.line = text.data();
        for (int i = 0; i < FIELD_COUNT; ++i)
            entry.length[i] = static_cast<std::uint16_t>(fields[i].size());
    }
    test_entry(const test_entry&) = delete;
};

struct predicate_case {
    const char* name;
    std::optional<std::string> t, c, d, f, g;
    std::vector<std::string> fields;  // dataset, catalog, type, pathname, recproperty_path, gdgnum
    bool selected;
};

const std::vector<predicate_case> predicate_cases = {
    {"NoFilterPlain", {}, {}, {}, {}, {}, {"A", "CAT", "FS", "/a", "", "0"}, true},
    {"NoFilterLibrary", {}, {}, {}, {}, {}, {"A", "__LIB", "FS", "/a", "", "0"}, false},
    {"NoFilterAlmostLibrary", {}, {}, {}, {}, {}, {"A", "__LI", "FS", "/a", "", "0"}, true},
    {"FSZero", "FS", {}, {}, {}, {}, {"A", "CAT", "FS", "/a", "", "0"}, true},
    {"FSGdgThree", "FS", {}, {}, {}, {}, {"A", "CAT", "FS", "/a", "", "3"}, false},
    {"FSGdgMinusOne", "FS", {}, {}, {}, {}, {"A", "CAT", "FS", "/a", "", "-1"}, true},
    {"FSGdgEmpty", "FS", {}, {}, {}, {}, {"A", "CAT", "FS", "/a", "", ""}, true},
    {"FSGdgLeadingBlank", "FS", {}, {}, {}, {}, {"A", "CAT", "FS", "/a", "", " 1"}, false},
    {"FSGdgPlusSign", "FS", {}, {}, {}, {}, {"A", "CAT", "FS", "/a", "", "+1"}, false},
    {"FSLibrary", "FS", {}, {}, {}, {}, {"A", "__LIB", "FS", "/a", "", "0"}, false},
    {"FSInLongerType", "FS", {}, {}, {}, {}, {"A", "CAT", "AFS", "/a", "", "0"}, true},
    {"FSOfVS", "FS", {}, {}, {}, {}, {"A", "CAT", "VS", "/a", "", "0"}, false},
    {"VSGdgFive", "VS", {}, {}, {}, {}, {"A", "CAT", "VS", "/a", "", "5"}, true},
    {"VSLibrary", "VS", {}, {}, {}, {}, {"A", "__LIB", "VS", "/a", "", "0"}, true},
    {"VSInLongerType", "VS", {}, {}, {}, {}, {"A", "CAT", "XVS", "/a", "", "0"}, true},
    {"VSOfFS", "VS", {}, {}, {}, {}, {"A", "CAT", "FS", "/a", "", "0"}, false},
    {"GDGThree", "GDG", {}, {}, {}, {}, {"A", "CAT", "VS", "/a", "", "3"}, true},
    {"GDGMinusOne", "GDG", {}, {}, {}, {}, {"A", "CAT", "FS", "/a", "", "-1"}, true},
    {"GDGZero", "GDG", {}, {}, {}, {}, {"A", "CAT", "FS", "/a", "", "0"}, false},
    {"GDGDoubleZero", "GDG", {}, {}, {}, {}, {"A", "CAT", "FS", "/a", "", "00"}, false},
    {"GDGLetters", "GDG", {}, {}, {}, {}, {"A", "CAT", "FS", "/a", "", "abc"}, false},
    {"GDGEmpty", "GDG", {}, {}, {}, {}, {"A", "CAT", "FS", "/a", "", ""}, false},
    {"GDGLibrary", "GDG", {}, {}, {}, {}, {"A", "__LIB", "FS", "/a", "", "2"}, true},
    {"LIBAnyTypeAndGdg", "LIB", {}, {}, {}, {}, {"A", "__LIB", "XX", "/a", "", "7"}, true},
    {"LIBNotExact", "LIB", {}, {}, {}, {}, {"A", "__LIB ", "FS", "/a", "", "0"}, false},
    {"CatalogContains", {}, "CAT", {}, {}, {}, {"A", "MYCAT2", "FS", "/a", "", "0"}, true},
    {"CatalogCase", {}, "cat", {}, {}, {}, {"A", "CAT", "FS", "/a", "", "0"}, false},
    {"CatalogEmptyText", {}, "", {}, {}, {}, {"A", "", "FS", "/a", "", "0"}, true},
    {"DatasetContains", {}, {}, "SYS1", {}, {}, {"MY.SYS1.DATA", "C", "FS", "/a", "", "0"}, true},
    {"DatasetNot", {}, {}, "SYS2", {}, {}, {"MY.SYS1.DATA", "C", "FS", "/a", "", "0"}, false},
    {"PathContains", {}, {}, {}, "b/c", {}, {"A", "C", "FS", "/a/b/c/d", "", "0"}, true},
    {"PathNotTheRecordProperty", {}, {}, {}, "prop", {}, {"A", "C", "FS", "/a", "prop", "0"}, false},
    {"GdgEqual", {}, {}, {}, {}, "5", {"A", "C", "FS", "/a", "", "5"}, true},
    {"GdgLeadingZero", {}, {}, {}, {}, "5", {"A", "C", "FS", "/a", "", "05"}, false},
    {"GdgTrailingBlank", {}, {}, {}, {}, "5", {"A", "C", "FS", "/a", "", "5 "}, false},
    {"GdgLonger", {}, {}, {}, {}, "5", {"A", "C", "FS", "/a", "", "55"}, false},
    {"AllRulesPass", "FS", "CAT", "A.", "/x", "0", {"A.B", "MYCAT", "FS", "/x/y", "", "0"}, true},
    {"LastRuleFails", "FS", "CAT", "A.", "/x", "1", {"A.B", "MYCAT", "FS", "/x/y", "", "0"}, false},
};

TEST_F(EntryFilter, Predicate)
{
    for (const auto& c : predicate_cases) {
        SCOPED_TRACE(c.name);
        h_filter_TYPE = c.t;
        h_filter_CATALOG = c.c;
        h_filter_DATASET = c.d;
        h_filter_FILENAME = c.f;
        h_filter_GDG = c.g;
        test_entry e(c.fields);
        EXPECT_EQ(entry_matches_filter(e.entry), c.selected);
        // Neither flag plays a part.
        e.entry.deleted = 1;
        e.entry.changed = 1;
        EXPECT_EQ(entry_matches_filter(e.entry), c.selected);
        TearDown();
    }
}

// A text is found wherever it stands in a name of any length, and a text
// that only begins and ends like one in the name is not.
TEST_F(EntryFilter, TextFoundAtEveryPlaceOfNamesOfEveryLength)
{
    for (std::size_t length = 1; length <= 64; ++length) {
        for (std::size_t size = 1; size <= std::min<std::size_t>(length, 20); ++size) {
            const std::string part = "Q" + std::string(size > 2 ? size - 2 : 0, 'R') + (size > 1 ? "S" : "");
            std::string near = part;
            if (size > 2)
                near[size / 2] = 'x';
            for (std::size_t at = 0; at + size <= length; ++at) {
                for (const std::string& put : {part, near}) {
                    std::string name(length, 'Q');
                    name.replace(at, size, put);
                    test_entry e({name, "CAT", "FS", "/a", "", "0"});
                    h_filter_DATASET = part;
                    EXPECT_EQ(entry_matches_filter(e.entry), name.find(part) != std::string::npos)
                        << "name " << name << ", text " << part;
                }
            }
        }
        // What follows the name in its line is not part of it.
        for (const std::string across : {";", ";C", "Q;", "QQ;CAT;F"}) {
            test_entry e({std::string(length, 'Q'), "CAT", "FS", "/a", "", "0"});
            h_filter_DATASET = across;
            EXPECT_FALSE(entry_matches_filter(e.entry)) << "name of " << length << ", text " << across;
        }
    }
}

TEST_F(EntryFilter, JudgesTheCurrentValues)
{
    test_entry e({"A.B", "CAT", "FS", "/a", "", "0"});
    EXPECT_TRUE(entry_matches_filter(e.entry));
    e.entry.set(FIELD_CATALOG, "__LIB");
    EXPECT_FALSE(entry_matches_filter(e.entry));
    h_filter_TYPE = "LIB";
    EXPECT_TRUE(entry_matches_filter(e.entry));
    h_filter_TYPE.reset();
    e.entry.set(FIELD_CATALOG, "NEWCAT");
    h_filter_CATALOG = "NEW";
    EXPECT_TRUE(entry_matches_filter(e.entry));
    h_filter_GDG = "0";
    e.entry.set(FIELD_GDGNUM, "12");
    EXPECT_FALSE(entry_matches_filter(e.entry));
}

}  // namespace
