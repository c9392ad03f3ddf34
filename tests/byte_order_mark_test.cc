// The UTF-8 byte-order mark that some editors write at the start of a file:
// skipped at the very start of the map and of every kind of table, kept
// anywhere else.
#include <gtest/gtest.h>

#include "listing.h"
#include "run_trel.h"

namespace {

const std::string mark = "\xEF\xBB\xBF";
const std::string three = "A.ONE;CAT;FS;/a/one;;0;\nB.TWO;CAT;FS;/b/two;;0;\nC.THREE;CAT;FS;/c/three;;0;\n";

struct mark_case {
    const char* name;
    std::string map;
    std::string table;  // t.tab, when the action reads one
    std::vector<std::string> args;
    std::string out;
    std::string written;  // out.map
    std::vector<std::pair<std::string, std::optional<std::string>>> more_results = {};
};

const std::vector<mark_case>& mark_cases()
{
    static const std::vector<mark_case> cases = {
        {"MapRenamed",
         mark + three,
         "",
         {"-i", "in.map", "-D", "%{D1}.NEW", "-P", "-o", "out.map"},
         change_listing(plain_line("A.NEW", "CAT", "FS", "/a/one") + plain_line("B.NEW", "CAT", "FS", "/b/two") +
                        plain_line("C.NEW", "CAT", "FS", "/c/three")),
         "A.NEW;CAT;FS;/a/one;;0;\nB.NEW;CAT;FS;/b/two;;0;\nC.NEW;CAT;FS;/c/three;;0;\n"},
        {"MapBeginningWithAComment",
         mark + "# the production map\n" + three,
         "",
         {"-i", "in.map", "-p", "-o", "out.map"},
         search_listing(plain_line("A.ONE", "CAT", "FS", "/a/one") + plain_line("B.TWO", "CAT", "FS", "/b/two") +
                        plain_line("C.THREE", "CAT", "FS", "/c/three")),
         three},
        {"MarkOnlyAtTheStart",
         "A.ONE;CAT;FS;/a/one;;0;\n" + mark + "B.TWO;CAT;FS;/b/two;;0;\nC.THREE;CAT;FS;/c/three;;0;\n",
         "",
         {"-i", "in.map", "-p", "-o", "out.map"},
         search_listing(plain_line("A.ONE", "CAT", "FS", "/a/one") + plain_line(mark + "B.TWO", "CAT", "FS", "/b/two") +
                        plain_line("C.THREE", "CAT", "FS", "/c/three")),
         "A.ONE;CAT;FS;/a/one;;0;\n" + mark + "B.TWO;CAT;FS;/b/two;;0;\nC.THREE;CAT;FS;/c/three;;0;\n"},
        {"MapMarkedTwice",
         mark + mark + three,
         "",
         {"-i", "in.map", "-p", "-o", "out.map"},
         search_listing(plain_line(mark + "A.ONE", "CAT", "FS", "/a/one") +
                        plain_line("B.TWO", "CAT", "FS", "/b/two") + plain_line("C.THREE", "CAT", "FS", "/c/three")),
         mark + three},
        {"GdgTable",
         three,
         mark + "A.ONE 5\nB.TWO 6\nC.THREE 7\n",
         {"-i", "in.map", "-N", "t.tab", "-P", "-o", "out.map"},
         change_listing(gdg_line("A.ONE", "CAT", "/a/one", "5") + gdg_line("B.TWO", "CAT", "/b/two", "6") +
                        gdg_line("C.THREE", "CAT", "/c/three", "7")),
         "A.ONE;CAT;FS;/a/one;;5;\nB.TWO;CAT;FS;/b/two;;6;\nC.THREE;CAT;FS;/c/three;;7;\n"},
        {"RecordDescriptorTable",
         three,
         mark + "A.ONE F 80\nB.TWO V 90\nC.THREE FB 100\n",
         {"-i", "in.map", "-r", "t.tab", "-R", "props", "-P", "-o", "out.map"},
         change_listing(plain_line("A.ONE", "CAT", "FS", "/a/one") + plain_line("B.TWO", "CAT", "FS", "/b/two") +
                        plain_line("C.THREE", "CAT", "FS", "/c/three")),
         "A.ONE;CAT;FS;/a/one;props/F80.trel;0;\nB.TWO;CAT;FS;/b/two;props/V90.trel;0;\n"
         "C.THREE;CAT;FS;/c/three;props/FB100.trel;0;\n",
         {{"props/F80.trel", "record 80\n"}, {"props/V90.trel", "recordv 90\n"}, {"props/FB100.trel", "FB 100\n"}}},
        {"CedaTable",
         three,
         mark + "FILE(FONE)\nDSNAME(A.ONE)\nFILE(FTWO)\nDSNAME(B.TWO)\nFILE(FTHREE)\nDSNAME(C.THREE)\n",
         {"-i", "in.map", "-v", "t.tab", "-P", "-o", "out.map"},
         change_listing(plain_line("A.ONE", "CAT", "VS", "FONE") + plain_line("B.TWO", "CAT", "VS", "FTWO") +
                        plain_line("C.THREE", "CAT", "VS", "FTHREE")),
         "A.ONE;CAT;VS;FONE;;0;\nB.TWO;CAT;VS;FTWO;;0;\nC.THREE;CAT;VS;FTHREE;;0;\n"},
        {"FctTable",
         three,
         mark + "ONE      DFHFCT TYPE=DATASET,\n         DATASET=FONE,\n         DSNAME=A.ONE\n" +
             "TWO      DFHFCT TYPE=DATASET,\n         DATASET=FTWO,\n         DSNAME=B.TWO\n" +
             "THREE    DFHFCT TYPE=DATASET,\n         DATASET=FTHREE,\n         DSNAME=C.THREE\n",
         {"-i", "in.map", "-V", "t.tab", "-P", "-o", "out.map"},
         change_listing(plain_line("A.ONE", "CAT", "VS", "FONE") + plain_line("B.TWO", "CAT", "VS", "FTWO") +
                        plain_line("C.THREE", "CAT", "VS", "FTHREE")),
         "A.ONE;CAT;VS;FONE;;0;\nB.TWO;CAT;VS;FTWO;;0;\nC.THREE;CAT;VS;FTHREE;;0;\n"},
    };
    return cases;
}

void PrintTo(const mark_case& c, std::ostream* os)
{
    *os << c.name;
}

class ByteOrderMark : public ::testing::TestWithParam<mark_case> {};

// In the C locale and in a UTF-8 one alike.
TEST_P(ByteOrderMark, SkippedAtTheStartOfTheFileOnly)
{
    const mark_case& c = GetParam();
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        trel_case run{.name = c.name,
                      .files = {{"in.map", c.map}},
                      .args = c.args,
                      .out = c.out,
                      .err = "",
                      .status = 0,
                      .results = {{"out.map", c.written}}};
        run.options.env["LC_ALL"] = locale;
        if (!c.table.empty())
            run.files.push_back({"t.tab", c.table});
        if (!c.more_results.empty())
            run.dirs = {"props"};
        run.results.insert(run.results.end(), c.more_results.begin(), c.more_results.end());
        expect_run(run);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ByteOrderMark, ::testing::ValuesIn(mark_cases()), case_name());

// The label of an FCT table's first macro shows only in the trace: without
// the mark it is the label as written.
TEST(ByteOrderMarkTrace, FctTableFirstLabel)
{
    scratch_dir dir;
    dir.write("in.map", three);
    dir.write("t.tab", mark + "ONE      DFHFCT TYPE=DATASET,\n         DATASET=FONE,\n         DSNAME=A.ONE\n");
    const trel_result r = run_trel({"-a", "-i", "in.map", "-V", "t.tab"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(") orv_load_vsamfile line 1: macro ONE\n"), std::string::npos) << r.out;
}

}  // namespace
