#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "listing.h"
#include "run_trel.h"

namespace {

// A.PLAIN names two entries; the others one each.
const std::string gdg_map =
    "# GDG test map\n"
    "A.PLAIN;CAT1;FS;/d/plain;;0;\n"
    "A.VSAM;CAT1;VS;/d/vsam;;0;\n"
    "A.LIB;__LIB;FS;/d/lib;;0;\n"
    "A.GDG;CAT2;FS;/d/gdg;;3;\n"
    "A.PLAIN;CAT3;FS;/d/plain2;;0;\n";

// The output map of gdg_map with these GDG numbers, in map order.
std::string map_with(const std::string& plain, const std::string& vsam, const std::string& lib,
                     const std::string& gdg, const std::string& plain2)
{
    return "A.PLAIN;CAT1;FS;/d/plain;;" + plain + ";\n" + "A.VSAM;CAT1;VS;/d/vsam;;" + vsam + ";\n" +
           "A.LIB;__LIB;FS;/d/lib;;" + lib + ";\n" + "A.GDG;CAT2;FS;/d/gdg;;" + gdg + ";\n" +
           "A.PLAIN;CAT3;FS;/d/plain2;;" + plain2 + ";\n";
}

std::string msg(const std::string& text)
{
    return banner(text);
}

std::string at_line(const char* number, const char* text, int line)
{
    return banner(std::string("FM") + number + text + " at line " + std::to_string(line) + ". Command aborted.");
}

const char* const not_two_digits = "(S) ERROR.GDG number is not a valid two digit number";

const std::string invalid_type_vsam =
    msg("FM0076(W) WARNING: Invalid file type for update to GDG, dataset A.VSAM not updated");
const std::string invalid_type_lib =
    msg("FM0076(W) WARNING: Invalid file type for update to GDG, dataset A.LIB not updated");
const std::string nothing_updated = msg("FM0077(W) WARNING:No matching entries found between in.map and g.tab.");

struct gdg_case {
    const char* name;
    std::string table;
    std::vector<std::string> options = {};  // after -i in.map -N g.tab -o out.map
    std::string out = "";
    std::string err = "";
    int status = 0;
    std::optional<std::string> map = std::nullopt;  // none: no output map written
    std::string input = gdg_map;
};

const std::string long_junk(5000, 'x');

const std::vector<gdg_case> gdg_cases = {
    // Separators and the number text.
    {.name = "BlankSeparator", .table = "A.PLAIN 5\n", .map = map_with("5", "0", "0", "3", "5")},
    {.name = "StoredAsWritten", .table = "A.PLAIN 05\n", .map = map_with("05", "0", "0", "3", "05")},
    {.name = "TabSeparator", .table = "A.PLAIN\t7\n", .map = map_with("7", "0", "0", "3", "7")},
    {.name = "LeadingBlanksCarriageReturnAndRest",
     .table = " \t A.PLAIN  \t 12\r\nA.GDG 4 more words\n",
     .map = map_with("12", "0", "0", "4", "12")},
    {.name = "BlankSplitsBeforeTab",
     .table = "A.PLAIN\t5 6\n",
     .err = nothing_updated,
     .status = 1},
    {.name = "SignsPointsAndBounds",
     .table = "A.PLAIN -3\nA.GDG 7.\nA.PLAIN 99\n",
     .map = map_with("99", "0", "0", "7.", "99")},
    {.name = "ZeroAccepted", .table = "A.GDG 0\n", .map = map_with("0", "0", "0", "0", "0")},
    {.name = "FourCharactersFit", .table = "A.PLAIN 0005\n", .map = map_with("0005", "0", "0", "3", "0005")},
    {.name = "NoLetterInCLocale", .table = "A.PLAIN 5\xe9\n", .map = map_with("5\xe9", "0", "0", "3", "5\xe9")},
    {.name = "HundredRefused",
     .table = "A.PLAIN 5\nA.GDG 100\n",
     .err = at_line("0074", not_two_digits, 2),
     .status = 2},
    {.name = "LongerThanFieldRefused",
     .table = "A.PLAIN 00005\n",
     .err = at_line("0074", not_two_digits, 1),
     .status = 2},
    {.name = "LetterRefused", .table = "A.PLAIN 1A\n", .err = at_line("0073", not_two_digits, 1), .status = 2},
    {.name = "SemicolonRefused", .table = "A.PLAIN 5;\n", .err = at_line("0073", not_two_digits, 1), .status = 2},
    {.name = "NoCommentSyntax", .table = "# comment\n", .err = at_line("0073", not_two_digits, 1), .status = 2},
    {.name = "MissingNumberAfterBlanks",
     .table = "A.GDG 5\nA.PLAIN   \n",
     .err = at_line("0072", "(S) ERROR. Missing GDG number in the GDG table", 2),
     .status = 2},
    {.name = "MissingNumberAfterTab",
     .table = "A.PLAIN\t\r\n",
     .err = at_line("0072", "(S) ERROR. Missing GDG number in the GDG table", 1),
     .status = 2},
    {.name = "LinesWithoutSeparatorSkipped",
     .table = "A.PLAIN 5\n\nNAMEONLY\n \t \nA.GDG 6",
     .err = msg("FM0068(W) WARNING: Invalid GDG entry in the input GDG_Table at line 2.") +
            msg("FM0068(W) WARNING: Invalid GDG entry in the input GDG_Table at line 3.") +
            msg("FM0068(W) WARNING: Invalid GDG entry in the input GDG_Table at line 4."),
     .map = map_with("5", "0", "0", "6", "5")},
    {.name = "LongLineReadWhole",
     .table = "A.PLAIN 5 " + long_junk + "\nA.GDG 1A\n",
     .err = at_line("0073", not_two_digits, 2),
     .status = 2},
    {.name = "LongLineAccepted",
     .table = "A.PLAIN 5 " + long_junk + "\n",
     .map = map_with("5", "0", "0", "3", "5")},

    // Matching and the update.
    {.name = "LastLineWins", .table = "A.PLAIN 5\nA.PLAIN 6\n", .map = map_with("6", "0", "0", "3", "6")},
    {.name = "WholeNamesCaseSensitive", .table = "a.plain 5\nA.PLAI 5\nA.PLAIN.X 5\n", .err = nothing_updated,
     .status = 1},
    {.name = "OnlyPlainFilesUpdated",
     .table = "A.VSAM 5\nA.LIB 6\nA.GDG 8\n",
     .err = invalid_type_vsam + invalid_type_lib,
     .map = map_with("0", "0", "0", "8", "0")},
    {.name = "OtherTypeRefused",
     .table = "A.OTHER 5\nA.PLAIN 1\n",
     .err = msg("FM0076(W) WARNING: Invalid file type for update to GDG, dataset A.OTHER not updated"),
     .map = "A.PLAIN;CAT1;FS;/d/plain;;1;\nA.OTHER;CAT1;XY;/d/other;;0;\n",
     .input = "A.PLAIN;CAT1;FS;/d/plain;;0;\nA.OTHER;CAT1;XY;/d/other;;0;\n"},
    {.name = "EveryRefusedPairWarns",
     .table = "A.VSAM 5\nA.VSAM 6\n",
     .err = invalid_type_vsam + invalid_type_vsam + nothing_updated,
     .status = 1},
    {.name = "EmptyTable", .table = "", .err = nothing_updated, .status = 1},
    {.name = "ReaderWarningStillCounts",
     .table = "A.PLAIN 5\n",
     .err = msg("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 2."),
     .status = 1,
     .map = "A.PLAIN;CAT1;FS;/d/plain;;5;\n",
     .input = "A.PLAIN;CAT1;FS;/d/plain;;0;\nBROKEN\n"},

    // Listings.
    {.name = "CompareBeforeUpdate",
     .table = "A.GDG 5\nA.VSAM 1\nA.LIB 1\nA.PLAIN 2\n",
     .options = {"-p", "-P"},
     .out = search_header() + gdg_line("A.GDG", "CAT2", "/d/gdg", "3") + plain_line("A.VSAM", "CAT1", "VS", "/d/vsam") +
            lib_line("A.LIB", "/d/lib") + plain_line("A.PLAIN", "CAT1", "FS", "/d/plain") +
            plain_line("A.PLAIN", "CAT3", "FS", "/d/plain2") + rule + change_header() +
            gdg_line("A.PLAIN", "CAT1", "/d/plain", "2") + gdg_line("A.GDG", "CAT2", "/d/gdg", "5") +
            gdg_line("A.PLAIN", "CAT3", "/d/plain2", "2") + rule,
     .err = invalid_type_vsam + invalid_type_lib,
     .map = map_with("2", "0", "0", "5", "2")},
    {.name = "CompareFindsNothing",
     .table = "NOT.IN.MAP 5\n",
     .options = {"-p"},
     .out = search_header() + rule,
     .err = msg("FM0075(W) WARNING: No matching entries found between in.map and g.tab."),
     .status = 1},
    {.name = "CompareEmptyTable",
     .table = "",
     .options = {"-p", "-P"},
     .out = search_header() + rule,
     .err = msg("FM0075(W) WARNING: No matching entries found between in.map and g.tab."),
     .status = 1},
    {.name = "CompareListsRefusedEntries",
     .table = "A.VSAM 5\n",
     .options = {"-p"},
     .out = search_header() + plain_line("A.VSAM", "CAT1", "VS", "/d/vsam") + rule,
     .err = invalid_type_vsam + nothing_updated,
     .status = 1},
    // Neighbouring lines that grow and shrink, changed again after the next
    // one was: each keeps its own new number.
    {.name = "NeighboursChangedInTurn",
     .table = "A 1\nB 22\nA 99\nC 7\nB 3\nC 45\n",
     .map = "A;C;FS;/a;;99;\nB;C;FS;/b;;3;\nC;C;FS;/c;;45;\n",
     .input = "A;C;FS;/a;;0;\nB;C;FS;/b;;0;\nC;C;FS;/c;;0;"},
    {.name = "ChangeReportAlone",
     .table = "A.GDG 05\n",
     .options = {"-P"},
     .out = change_header() + gdg_line("A.GDG", "CAT2", "/d/gdg", "05") + rule,
     .map = map_with("0", "0", "0", "05", "0")},
};

void PrintTo(const gdg_case& c, std::ostream* os)
{
    *os << c.name;
}

class GdgAction : public ::testing::TestWithParam<gdg_case> {};

TEST_P(GdgAction, ReadsTheTableAndUpdatesPlainFiles)
{
    const gdg_case& c = GetParam();
    expect_run({c.name, {{"in.map", c.input}, {"g.tab", c.table}},
                joined({"-i", "in.map", "-N", "g.tab", "-o", "out.map"}, c.options), c.out, c.err, c.status,
                {{"out.map", c.map}}});
}

INSTANTIATE_TEST_SUITE_P(Cases, GdgAction, ::testing::ValuesIn(gdg_cases), case_name());

TEST(GdgTable, MissingTableEndsTheRun)
{
    expect_run({"missing file", {{"in.map", gdg_map}}, {"-i", "in.map", "-N", "none.tab", "-p"}, "",
                "fopen(): No such file or directory\n" +
                    banner("FM0065(S) ERROR accessing input file none.tab for GDG, errno=2. Command aborted."),
                2});
}

TEST(GdgTable, DirectoryIsNotATable)
{
    expect_run({"a directory", {{"in.map", gdg_map}}, {"-i", "in.map", "-N", "."}, "",
                "fopen(): Is a directory\n" +
                    banner("FM0065(S) ERROR accessing input file . for GDG, errno=21. Command aborted."),
                2});
}

}  // namespace
