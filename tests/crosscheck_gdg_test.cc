// The GDG action (-N) end to end, each case worked out from the documented
// behaviour alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crosscheck_tables.h"

namespace {

const std::string gmap =
    "A.B.C;CAT1;FS;/u/abc;;0;\n"
    "A.B.CD;CAT1;FS;/u/abcd;;0;\n"
    "V.S.A;CAT1;VS;/u/vsa;;0;\n"
    "L.I.B;__LIB;FS;/u/lib;;0;\n"
    "G.D.G;CAT2;FS;/u/gdg;;5;\n"
    "T.A.B\t7;CAT1;FS;/u/tab;;0;\n";

std::string g68(int line)
{
    return msg(68, "(W) WARNING: Invalid GDG entry in the input GDG_Table at line " + std::to_string(line) + ".");
}
std::string g72(int line)
{
    return msg(72,
               "(S) ERROR. Missing GDG number in the GDG table at line " + std::to_string(line) + ". Command aborted.");
}
std::string g73(int line)
{
    return msg(73, "(S) ERROR.GDG number is not a valid two digit number at line " + std::to_string(line) +
                       ". Command aborted.");
}
std::string g74(int line)
{
    return msg(74, "(S) ERROR.GDG number is not a valid two digit number at line " + std::to_string(line) +
                       ". Command aborted.");
}
std::string g76(const std::string& ds)
{
    return msg(76, "(W) WARNING: Invalid file type for update to GDG, dataset " + ds + " not updated");
}
const std::string g77 = msg(77, "(W) WARNING:No matching entries found between in.map and t.gdg.");

TEST(CrosscheckGdg, GdgTableListsUpdatesOrRefuses)
{
    const std::vector<trel_case> cases = {
        {"numbers stored as written, listing before the update",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 5\nG.D.G 07\n"}},
         gargs({"-p", "-P", "-o", "out.map"}),
         search_header() + entry("A.B.C", "CAT1", "FS", "/u/abc") + entry("G.D.G", "CAT2", "FS", "/u/gdg", "5") + rule +
             change_header() + entry("A.B.C", "CAT1", "FS", "/u/abc", "5") + entry("G.D.G", "CAT2", "FS", "/u/gdg", "07") +
             rule,
         "",
         0,
         {{"out.map",
           with_lines(gmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;;5;"}, {"G.D.G", "G.D.G;CAT2;FS;/u/gdg;;07;"}})}}},
        {"listing in table order; 0 and 99 accepted",
         {{"in.map", gmap}, {"t.gdg", "G.D.G 0\nA.B.CD 99\n"}},
         gargs({"-p", "-P", "-o", "out.map"}),
         search_header() + entry("G.D.G", "CAT2", "FS", "/u/gdg", "5") + entry("A.B.CD", "CAT1", "FS", "/u/abcd") + rule +
             change_header() + entry("A.B.CD", "CAT1", "FS", "/u/abcd", "99") + entry("G.D.G", "CAT2", "FS", "/u/gdg") +
             rule,
         "",
         0,
         {{"out.map",
           with_lines(gmap, {{"A.B.CD", "A.B.CD;CAT1;FS;/u/abcd;;99;"}, {"G.D.G", "G.D.G;CAT2;FS;/u/gdg;;0;"}})}}},
        {"100 is too big", {{"in.map", gmap}, {"t.gdg", "A.B.C 5\nA.B.CD 100\n"}}, gargs({"-p"}), "", g74(2), 2},
        {"9999 is too big", {{"in.map", gmap}, {"t.gdg", "A.B.C 9999\n"}}, gargs({}), "", g74(1), 2},
        {"a letter in the number", {{"in.map", gmap}, {"t.gdg", "A.B.C 1A\n"}}, gargs({}), "", g73(1), 2},
        {"a letter is found before the value is judged",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 100A\n"}},
         gargs({}),
         "",
         g73(1),
         2},
        {"signs and points pass and are stored as written",
         {{"in.map", gmap}, {"t.gdg", "A.B.C -3\nA.B.CD 7.\nG.D.G +5\n"}},
         gargs({"-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map", with_lines(gmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;;-3;"},
                                        {"A.B.CD", "A.B.CD;CAT1;FS;/u/abcd;;7.;"},
                                        {"G.D.G", "G.D.G;CAT2;FS;/u/gdg;;+5;"}})}}},
        {"a name followed by blanks only",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 1\nA.B.C   \n"}},
         gargs({}),
         "",
         g72(2),
         2},
        {"a name followed by a blank and a tab",
         {{"in.map", gmap}, {"t.gdg", "A.B.C \t\r\n"}},
         gargs({}),
         "",
         g72(1),
         2},
        {"lines without blank or tab are skipped with a warning, the status stays 0",
         {{"in.map", gmap}, {"t.gdg", "A.B.C\n\n   \nA.B.CD 3\n\t\n"}},
         gargs({"-P", "-o", "out.map"}),
         change_header() + entry("A.B.CD", "CAT1", "FS", "/u/abcd", "3") + rule,
         g68(1) + g68(2) + g68(3) + g68(5),
         0,
         {{"out.map", with_lines(gmap, {{"A.B.CD", "A.B.CD;CAT1;FS;/u/abcd;;3;"}})}}},
        {"a skipped line still counts",
         {{"in.map", gmap}, {"t.gdg", "X\nA.B.C 1A\n"}},
         gargs({}),
         "",
         g68(1) + g73(2),
         2},
        {"no comment syntax", {{"in.map", gmap}, {"t.gdg", "# comment\nA.B.C 1\n"}}, gargs({}), "", g73(1), 2},
        {"a blank is the separator before a tab; a tab alone separates too",
         {{"in.map", gmap}, {"t.gdg", "T.A.B\t7 9\nA.B.C\t8\n"}},
         gargs({"-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map",
           with_lines(gmap, {{"T.A.B\t7", "T.A.B\t7;CAT1;FS;/u/tab;;9;"}, {"A.B.C", "A.B.C;CAT1;FS;/u/abc;;8;"}})}}},
        {"leading blanks and tabs, text after the number, a carriage return",
         {{"in.map", gmap}, {"t.gdg", "  \tA.B.C 7 extra\nA.B.CD  \t 8\r\n"}},
         gargs({"-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map",
           with_lines(gmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;;7;"}, {"A.B.CD", "A.B.CD;CAT1;FS;/u/abcd;;8;"}})}}},
        {"VSAM and library entries are refused, without FS match the run stops",
         {{"in.map", gmap}, {"t.gdg", "V.S.A 3\nL.I.B 4\n"}},
         gargs({"-p", "-P", "-o", "out.map"}),
         search_header() + entry("V.S.A", "CAT1", "VS", "/u/vsa") + entry("L.I.B", "__LIB", "FS", "/u/lib") + rule,
         g76("V.S.A") + g76("L.I.B") + g77,
         1,
         {{"out.map", std::nullopt}}},
        {"a refused entry beside an updated one leaves the status 0",
         {{"in.map", gmap}, {"t.gdg", "V.S.A 3\nA.B.C 4\n"}},
         gargs({"-P", "-o", "out.map"}),
         change_header() + entry("A.B.C", "CAT1", "FS", "/u/abc", "4") + rule,
         g76("V.S.A"),
         0,
         {{"out.map", with_lines(gmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;;4;"}})}}},
        {"empty table with listing",
         {{"in.map", gmap}, {"t.gdg", ""}},
         gargs({"-p", "-o", "out.map"}),
         search_header() + rule,
         msg(75, "(W) WARNING: No matching entries found between in.map and t.gdg."),
         1,
         {{"out.map", std::nullopt}}},
        {"empty table without listing", {{"in.map", gmap}, {"t.gdg", ""}}, gargs({"-P"}), "", g77, 1},
        {"the table cannot be opened",
         {{"in.map", gmap}},
         {"-i", "in.map", "-N", "nofile"},
         "",
         no_file + msg(65, "(S) ERROR accessing input file nofile for GDG, errno=2. Command aborted."),
         2},
        {"four characters fit, five do not",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 0005\nA.B.CD 00005\n"}},
         gargs({}),
         "",
         g74(2),
         2},
        {"four characters stored",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 0005\n"}},
         gargs({"-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map", with_lines(gmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;;0005;"}})}}},
        {"the last line for a dataset counts",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 1\nA.B.C 2\n"}},
         gargs({"-p", "-P"}),
         search_header() + entry("A.B.C", "CAT1", "FS", "/u/abc") + entry("A.B.C", "CAT1", "FS", "/u/abc") + rule +
             change_header() + entry("A.B.C", "CAT1", "FS", "/u/abc", "2") + rule,
         "",
         0},
        {"a long line is one line",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 7" + std::string(5000, ' ') + "x\n"}},
         gargs({"-P"}),
         change_header() + entry("A.B.C", "CAT1", "FS", "/u/abc", "7") + rule,
         "",
         0},
    };
    expect_runs(cases);
}

}  // namespace
