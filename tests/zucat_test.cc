// The catalog module's own operations, in-process.
#include "zucat.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "run_trel.h"

namespace {

class CatalogModule : public ::testing::Test {
protected:
    void SetUp() override { setenv("ORVHOME", TREL_BUILD_DIR, 1); }
};

TEST_F(CatalogModule, NumberedTexts)
{
    EXPECT_STREQ(zucatgets(14, 5, "(I)\t\t\tList of selected entries\n"), "FM0005(I)\t\t\tList of selected entries\n");
    EXPECT_STREQ(zucatgets(14, 191, "(S) ERROR: Input File_Map not specified. Command aborted."),
                 "FM0191(S) ERROR: Input File_Map not specified. Command aborted.");
    EXPECT_STREQ(zucatgets(14, 12345, "(I) not in the catalog"), "FM12345(I) not in the catalog");
    EXPECT_STREQ(zucatgets(14, 999, "(W) missing %s"), "FM0999(W) missing %s");
    EXPECT_STREQ(zucatgets(9, 5, "(I) a set without prefix"), "(I) a set without prefix");
    EXPECT_STREQ(zucatgets(0, 5, "(I) outside the table"), "(I) outside the table");
    EXPECT_STREQ(zucatgets(17, 5, "(I) outside the table"), "(I) outside the table");
    EXPECT_STREQ(zucatgets_nonum(14, 12, "(I)To erase entries:\n"), "To erase entries:\n");
    EXPECT_STREQ(zucatgets_nonum(14, 998, "no parenthesis"), "FM0998no parenthesis");
    EXPECT_STREQ(zucatgets_nonum(14, 998, "(I) two (parts)"), " two (parts)");
    char* copy = zucatgets_nonum_alloc(14, 12, "(I)To erase entries:\n");
    EXPECT_STREQ(copy, "To erase entries:\n");
    std::free(copy);
    EXPECT_STREQ(zucatgets_printnl(14, 998, "(I) text"), "\n * FM0998(I) text");
    EXPECT_STREQ(zucat_prefix(14), "FM");
}

// Every set the module knows, with its prefix; 9 and the sets outside 1 to
// 16 have none, and their texts carry no number either.
TEST_F(CatalogModule, EverySetShowsItsOwnPrefix)
{
    const char* const prefixes[] = {"",   "KD", "DB", "SQ", "TP", "SP", "UT", "JC", "RT",
                                    "",   "MQ", "CB", "PL", "AS", "FM", "VS", "GD", ""};
    for (int set = 0; set < 18; ++set) {
        SCOPED_TRACE(set);
        const std::string prefix = prefixes[set];
        EXPECT_EQ(zucat_prefix(set), prefix);
        // 4321 is in no set of the catalog: the default text comes back.
        EXPECT_EQ(std::string(zucatgets(set, 4321, "(I) default")),
                  prefix.empty() ? "(I) default" : prefix + "4321(I) default");
        EXPECT_EQ(std::string(zucatgets_nonum(set, 4321, "(I) default")), " default");
    }
    EXPECT_STREQ(zucat_prefix(-1), "");
    EXPECT_STREQ(zucat_prefix(1000), "");
}

// A catalog closed is opened again at the next lookup: its texts come back,
// not the defaults.
TEST_F(CatalogModule, LookupAfterCloseOpensTheCatalogAgain)
{
    scratch_dir dir;
    ASSERT_EQ(mkdir(dir.file("pack").c_str(), 0755), 0);
    dir.write("pack/nlsmsg.msg", "$set 14\n5 (I) the catalog's own text\n");
    const std::string command = "gencat " + dir.file("pack/nlsmsg") + " " + dir.file("pack/nlsmsg.msg");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    setenv("ORVHOME", dir.path().c_str(), 1);
    zucatclose();  // what an earlier test opened goes first
    ASSERT_NE(zucatopen(nullptr), reinterpret_cast<nl_catd>(-1));
    EXPECT_STREQ(zucatgets(14, 5, "(I) default"), "FM0005(I) the catalog's own text");
    zucatclose();
    EXPECT_STREQ(zucatgets(14, 5, "(I) default"), "FM0005(I) the catalog's own text");
    // The next test opens the build's catalog.
    zucatclose();
}

// Sets NLSPATH for the test and puts the old value back afterwards.
class Nlspath : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("NLSPATH"))
            saved = old;
        if (const char* old = std::getenv("KDLNLSPATH"))
            saved_kdl = old;
    }
    void TearDown() override
    {
        restore("NLSPATH", saved);
        restore("KDLNLSPATH", saved_kdl);
    }
    // The environment owns the entry that zuset_nlspath handed it; once the
    // entry is out of the environment again its storage is the test's.
    static void take_back_nlspath()
    {
        char* entry = std::getenv("NLSPATH") - std::strlen("NLSPATH=");
        unsetenv("NLSPATH");
        std::free(entry);
    }
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    std::optional<std::string> saved;
    std::optional<std::string> saved_kdl;
};

TEST_F(Nlspath, CopiesTheWholeValueOfKdlnlspath)
{
    for (const std::string& value :
         {std::string("/opt/kdl/%L/%N"), std::string(""), std::string(9000, 'p') + "/end/%N"}) {
        SCOPED_TRACE(value.size());
        setenv("NLSPATH", "/before", 1);
        setenv("KDLNLSPATH", value.c_str(), 1);
        zuset_nlspath();
        const char* nlspath = std::getenv("NLSPATH");
        ASSERT_NE(nlspath, nullptr);
        EXPECT_EQ(std::string(nlspath), value);
        take_back_nlspath();
    }
}

TEST_F(Nlspath, LeavesNlspathAloneWithoutKdlnlspath)
{
    setenv("NLSPATH", "/before/%N", 1);
    unsetenv("KDLNLSPATH");
    zuset_nlspath();
    const char* nlspath = std::getenv("NLSPATH");
    ASSERT_NE(nlspath, nullptr);
    EXPECT_STREQ(nlspath, "/before/%N");
}

}  // namespace
