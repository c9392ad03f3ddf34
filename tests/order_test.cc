// The order of what a run reports: the map's messages first, then the
// table's, though the table is parsed at the same time as the map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_trel.h"

namespace {

const std::string bad_map_line = banner("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 1.");

struct order_case {
    const char* name;
    std::vector<std::string> options;  // after -i in.map, with t.tab as the table
    std::string table;
    std::string err;  // after the map's warning
    int status;
};

TEST(ReportOrder, TableMessagesFollowTheMapMessages)
{
    const std::vector<order_case> cases = {
        {"FCT table", {"-V", "t.tab"},
         "         DFHFCT TYPE=FILE,DATASET=F1,\n               DSNAME=A.B\n",
         banner("FM0055(S) Missing DATASET parameter in FCT Table prior to the macro . Command aborted."), 2},
        {"CEDA table", {"-v", "t.tab"}, "FILE(F1)\nFILE(F2)\n",
         banner("FM0045(S) Invalid entry in VSAM Table, line 2, FILE(F2. Command aborted."), 2},
        {"GDG table", {"-N", "t.tab"}, "A.B 12\nNOSEPARATOR\n",
         banner("FM0068(W) WARNING: Invalid GDG entry in the input GDG_Table at line 2."), 1},
        {"record descriptor table", {"-r", "t.tab", "-R", "."}, "A.B F 80\n\n",
         banner("FM0120(S) ERROR:Missing dataset name in Record Descriptor Table at line 2. Command aborted."), 2},
        {"table that is not there", {"-N", "missing.tab"}, "",
         "fopen(): No such file or directory\n" +
             banner("FM0065(S) ERROR accessing input file missing.tab for GDG, errno=2. Command aborted."),
         2},
    };
    for (const auto& c : cases)
        expect_run({c.name, {{"in.map", "broken\nA.B;CAT;FS;/a/b;;0;\n"}, {"t.tab", c.table}},
                    joined({"-i", "in.map"}, c.options), "", bad_map_line + c.err, c.status});
}

// A map that ends the run leaves nothing of the table to be seen, however
// far its reading had gone.
TEST(ReportOrder, FatalMapErrorHidesTheTable)
{
    std::string map;
    for (int i = 0; i < 50000; ++i)
        map += "DS" + std::to_string(i) + ";CAT;FS;/d/f" + std::to_string(i) + ";;0;\n";
    map += "LAST;CAT;FSXX;/x;;0;\n";
    const std::vector<std::vector<std::string>> runs = {
        {"-N", "t.tab"}, {"-V", "t.tab"}, {"-v", "t.tab"}, {"-r", "t.tab", "-R", "."}, {"-K", "-x", "-y"}};
    for (const auto& options : runs)
        expect_run({options[0], {{"in.map", map}, {"t.tab", "NOSEPARATOR\n"}}, joined({"-i", "in.map"}, options), "",
                    banner("FM0035(S) ERROR dataset type FSXX exceedes the limit of 3. Command aborted."), 2});
}

// The change of -F may be begun while the map is read; what it reports
// still comes after the map's warnings, and a map that ends the run leaves
// nothing of it to be seen.
TEST(ReportOrder, ChangeMessagesFollowTheMapMessages)
{
    std::string map = "broken\n";
    for (int i = 0; i < 30000; ++i)
        map += "DS" + std::to_string(i) + ".X;CAT;FS;/d/f" + std::to_string(i) + ";;0;\n";
    const std::string short_name = "LAST;CAT;FS;/x;;0;\n";
    struct change_case {
        const char* name;
        std::string tail;  // after the generated lines
        std::string value;
        std::string err;  // after the map's warning
        int status;
    };
    const std::vector<change_case> cases = {
        {"a qualifier missing late", short_name, "/n/%{D2}",
         banner("FM0107(S) ERROR:Specified dataset field %{D2} does not exist for dataset LAST. Command aborted."),
         2},
        {"a value that is no template", short_name, "/n/%{Q1}",
         banner("FM0098(S) ERROR:Invalid field specification in command option /n/%{Q1}. Command aborted."), 2},
        {"a fatal line in the map", "LAST;CAT;FSXX;/x;;0;\n", "/n/%{D2}",
         banner("FM0035(S) ERROR dataset type FSXX exceedes the limit of 3. Command aborted."), 2},
    };
    for (const auto& c : cases)
        expect_run({c.name, {{"in.map", map + c.tail}}, {"-i", "in.map", "-F", c.value, "-o", "out.map"}, "",
                    bad_map_line + c.err, c.status, {{"out.map", std::nullopt}}});
}

}  // namespace
