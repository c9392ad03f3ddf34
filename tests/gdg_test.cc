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

const std::string long_junk(5000, 'x');

// Each case's command line: these words, then the case's options.
const std::vector<std::string> on_table = {"-N", "g.tab", "-o", "out.map"};

const std::vector<map_run> gdg_cases = {
    // Separators and the number text.
    {"BlankSeparator", gdg_map, on_table, "", "", 0, map_with("5", "0", "0", "3", "5"), {{"g.tab", "A.PLAIN 5\n"}}},
    {"StoredAsWritten", gdg_map, on_table, "", "", 0, map_with("05", "0", "0", "3", "05"), {{"g.tab", "A.PLAIN 05\n"}}},
    {"TabSeparator", gdg_map, on_table, "", "", 0, map_with("7", "0", "0", "3", "7"), {{"g.tab", "A.PLAIN\t7\n"}}},
    {"LeadingBlanksCarriageReturnAndRest", gdg_map, on_table,
     "", "", 0, map_with("12", "0", "0", "4", "12"),
     {{"g.tab", " \t A.PLAIN  \t 12\r\nA.GDG 4 more words\n"}}},
    {"BlankSplitsBeforeTab", gdg_map, on_table, "", nothing_updated, 1, std::nullopt, {{"g.tab", "A.PLAIN\t5 6\n"}}},
    {"SignsPointsAndBounds", gdg_map, on_table,
     "", "", 0, map_with("99", "0", "0", "7.", "99"),
     {{"g.tab", "A.PLAIN -3\nA.GDG 7.\nA.PLAIN 99\n"}}},
    {"ZeroAccepted", gdg_map, on_table, "", "", 0, map_with("0", "0", "0", "0", "0"), {{"g.tab", "A.GDG 0\n"}}},
    {"FourCharactersFit", gdg_map, on_table,
     "", "", 0, map_with("0005", "0", "0", "3", "0005"),
     {{"g.tab", "A.PLAIN 0005\n"}}},
    {"NoLetterInCLocale", gdg_map, on_table,
     "", "", 0, map_with("5\xe9", "0", "0", "3", "5\xe9"),
     {{"g.tab", "A.PLAIN 5\xe9\n"}}},
    {"HundredRefused", gdg_map, on_table,
     "", at_line("0074", not_two_digits, 2), 2, std::nullopt,
     {{"g.tab", "A.PLAIN 5\nA.GDG 100\n"}}},
    {"LongerThanFieldRefused", gdg_map, on_table,
     "", at_line("0074", not_two_digits, 1), 2, std::nullopt,
     {{"g.tab", "A.PLAIN 00005\n"}}},
    {"LetterRefused", gdg_map, on_table,
     "", at_line("0073", not_two_digits, 1), 2, std::nullopt,
     {{"g.tab", "A.PLAIN 1A\n"}}},
    {"SemicolonRefused", gdg_map, on_table,
     "", at_line("0073", not_two_digits, 1), 2, std::nullopt,
     {{"g.tab", "A.PLAIN 5;\n"}}},
    {"NoCommentSyntax", gdg_map, on_table,
     "", at_line("0073", not_two_digits, 1), 2, std::nullopt,
     {{"g.tab", "# comment\n"}}},
    {"MissingNumberAfterBlanks", gdg_map, on_table,
     "", at_line("0072", "(S) ERROR. Missing GDG number in the GDG table", 2), 2, std::nullopt,
     {{"g.tab", "A.GDG 5\nA.PLAIN   \n"}}},
    {"MissingNumberAfterTab", gdg_map, on_table,
     "", at_line("0072", "(S) ERROR. Missing GDG number in the GDG table", 1), 2, std::nullopt,
     {{"g.tab", "A.PLAIN\t\r\n"}}},
    {"LinesWithoutSeparatorSkipped", gdg_map, on_table,
     "", msg("FM0068(W) WARNING: Invalid GDG entry in the input GDG_Table at line 2.") +
         msg("FM0068(W) WARNING: Invalid GDG entry in the input GDG_Table at line 3.") +
         msg("FM0068(W) WARNING: Invalid GDG entry in the input GDG_Table at line 4."),
     0, map_with("5", "0", "0", "6", "5"),
     {{"g.tab", "A.PLAIN 5\n\nNAMEONLY\n \t \nA.GDG 6"}}},
    {"LongLineReadWhole", gdg_map, on_table,
     "", at_line("0073", not_two_digits, 2), 2, std::nullopt,
     {{"g.tab", "A.PLAIN 5 " + long_junk + "\nA.GDG 1A\n"}}},
    {"LongLineAccepted", gdg_map, on_table,
     "", "", 0, map_with("5", "0", "0", "3", "5"),
     {{"g.tab", "A.PLAIN 5 " + long_junk + "\n"}}},

    // Matching and the update.
    {"LastLineWins", gdg_map, on_table,
     "", "", 0, map_with("6", "0", "0", "3", "6"),
     {{"g.tab", "A.PLAIN 5\nA.PLAIN 6\n"}}},
    {"WholeNamesCaseSensitive", gdg_map, on_table,
     "", nothing_updated, 1, std::nullopt,
     {{"g.tab", "a.plain 5\nA.PLAI 5\nA.PLAIN.X 5\n"}}},
    {"OnlyPlainFilesUpdated", gdg_map, on_table,
     "", invalid_type_vsam + invalid_type_lib, 0, map_with("0", "0", "0", "8", "0"),
     {{"g.tab", "A.VSAM 5\nA.LIB 6\nA.GDG 8\n"}}},
    {"OtherTypeRefused", "A.PLAIN;CAT1;FS;/d/plain;;0;\nA.OTHER;CAT1;XY;/d/other;;0;\n", on_table,
     "", msg("FM0076(W) WARNING: Invalid file type for update to GDG, dataset A.OTHER not updated"),
     0, "A.PLAIN;CAT1;FS;/d/plain;;1;\nA.OTHER;CAT1;XY;/d/other;;0;\n",
     {{"g.tab", "A.OTHER 5\nA.PLAIN 1\n"}}},
    {"EveryRefusedPairWarns", gdg_map, on_table,
     "", invalid_type_vsam + invalid_type_vsam + nothing_updated, 1, std::nullopt,
     {{"g.tab", "A.VSAM 5\nA.VSAM 6\n"}}},
    {"EmptyTable", gdg_map, on_table, "", nothing_updated, 1, std::nullopt, {{"g.tab", ""}}},
    {"ReaderWarningStillCounts", "A.PLAIN;CAT1;FS;/d/plain;;0;\nBROKEN\n", on_table,
     "", msg("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 2."), 1, "A.PLAIN;CAT1;FS;/d/plain;;5;\n",
     {{"g.tab", "A.PLAIN 5\n"}}},

    // Listings.
    {"CompareBeforeUpdate", gdg_map, joined(on_table, {"-p", "-P"}),
     search_header() + gdg_line("A.GDG", "CAT2", "/d/gdg", "3") + plain_line("A.VSAM", "CAT1", "VS", "/d/vsam") +
         lib_line("A.LIB", "/d/lib") + plain_line("A.PLAIN", "CAT1", "FS", "/d/plain") +
         plain_line("A.PLAIN", "CAT3", "FS", "/d/plain2") + rule + change_header() +
         gdg_line("A.PLAIN", "CAT1", "/d/plain", "2") + gdg_line("A.GDG", "CAT2", "/d/gdg", "5") +
         gdg_line("A.PLAIN", "CAT3", "/d/plain2", "2") + rule,
     invalid_type_vsam + invalid_type_lib,
     0, map_with("2", "0", "0", "5", "2"),
     {{"g.tab", "A.GDG 5\nA.VSAM 1\nA.LIB 1\nA.PLAIN 2\n"}}},
    {"CompareFindsNothing", gdg_map, joined(on_table, {"-p"}),
     search_header() + rule, msg("FM0075(W) WARNING: No matching entries found between in.map and g.tab."),
     1, std::nullopt,
     {{"g.tab", "NOT.IN.MAP 5\n"}}},
    {"CompareEmptyTable", gdg_map, joined(on_table, {"-p", "-P"}),
     search_header() + rule, msg("FM0075(W) WARNING: No matching entries found between in.map and g.tab."),
     1, std::nullopt,
     {{"g.tab", ""}}},
    {"CompareListsRefusedEntries", gdg_map, joined(on_table, {"-p"}),
     search_header() + plain_line("A.VSAM", "CAT1", "VS", "/d/vsam") + rule, invalid_type_vsam + nothing_updated,
     1, std::nullopt,
     {{"g.tab", "A.VSAM 5\n"}}},
    // Neighbouring lines that grow and shrink, changed again after the next
    // one was: each keeps its own new number.
    {"NeighboursChangedInTurn", "A;C;FS;/a;;0;\nB;C;FS;/b;;0;\nC;C;FS;/c;;0;", on_table,
     "", "", 0, "A;C;FS;/a;;99;\nB;C;FS;/b;;3;\nC;C;FS;/c;;45;\n",
     {{"g.tab", "A 1\nB 22\nA 99\nC 7\nB 3\nC 45\n"}}},
    {"ChangeReportAlone", gdg_map, joined(on_table, {"-P"}),
     change_header() + gdg_line("A.GDG", "CAT2", "/d/gdg", "05") + rule, "", 0, map_with("0", "0", "0", "05", "0"),
     {{"g.tab", "A.GDG 05\n"}}},
};

class GdgAction : public ::testing::TestWithParam<map_run> {};

TEST_P(GdgAction, ReadsTheTableAndUpdatesPlainFiles)
{
    expect_run(as_run(GetParam()));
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
