// The File_Map reader end to end: what it accepts, every warning with its
// line, every fatal error with its value and limit.
#include <gtest/gtest.h>

#include <optional>

#include "listing.h"
#include "run_trel.h"

namespace {

std::string warning(int number, const std::string& what, int line)
{
    char num[8];
    std::snprintf(num, sizeof num, "%04d", number);
    std::string end = number == 40 ? "\n" : ".";
    return banner("FM" + std::string(num) + "(W) WARNING. Invalid " + what + " in in.map at line " +
                  std::to_string(line) + end);
}

std::string fatal(const std::string& numbered)
{
    return banner(numbered);
}

const std::string p1024 = "/" + std::string(1023, 'p');
const std::string r1024 = std::string(1024, 'r');
const std::string d64 = std::string(60, 'D') + ".SET";

const std::vector<map_run>& reader_cases()
{
    static const std::vector<map_run> cases = {
        {"EmptyFile", "", {"-p"}, search_listing(""), no_match_banner("in.map"), 1},
        {"OnlyCommentsAndBlankLines", "# a comment\n\n\r\n#A;CAT;FS;/a;;0;\n\r", {"-p"}, search_listing(""),
         no_match_banner("in.map"), 1},
        {"SixSemicolons", ";;;;;;\n", {"-p"}, search_listing(gdg_line("", "", "", "")), "", 0},
        {"NoFinalNewline", "A;CAT;FS;/a;;0;", {"-p"}, search_listing(plain_line("A", "CAT", "FS", "/a")), "", 0},
        {"TextAfterSixthSeparatorIgnored", "A;CAT;FS;/a;;0;more;text;;;;;;\n",
         {"-p"},
         search_listing(plain_line("A", "CAT", "FS", "/a")), "", 0},
        {"CarriageReturns", "A;CAT;FS;/a;;0;\r\n\r\nB;CAT;FS;/b;;0;\r\nC\r\n",
         {"-p"},
         search_listing(plain_line("A", "CAT", "FS", "/a") + plain_line("B", "CAT", "FS", "/b")),
         warning(25, "Dataset Name", 4), 1},
        {"BlanksStay", "  A.B  ;CAT ; FS;/p ;;0;\n", {"-p"},
         search_listing(plain_line("  A.B  ", "CAT ", " FS", "/p ")), "", 0},
        {"BlankThenHashIsData", " #x;CAT;FS;/x;;0;\n #y\n", {"-p"},
         search_listing(plain_line(" #x", "CAT", "FS", "/x")), warning(25, "Dataset Name", 2), 1},
        {"HashOnlyInFirstColumnIsComment", "#x;CAT;FS;/x;;0;\nA;CAT;FS;/a;;0;\n",
         {"-p"},
         search_listing(plain_line("A", "CAT", "FS", "/a")), "", 0},
        {"EveryWarningWithItsLine",
         "# line 1\n"
         "\n"
         "A.B\n"
         "A.B;CAT\n"
         "A.B;CAT;FS\n"
         "A.B;CAT;FS;/a/b\n"
         "A.B;CAT;FS;/a/b;props\n"
         "A.B;CAT;FS;/a/b;props;0\n"
         "GOOD;CAT;FS;/g;;0;\n",
         {"-p"},
         search_listing(plain_line("GOOD", "CAT", "FS", "/g")),
         warning(25, "Dataset Name", 3) + warning(32, "Catalog Name", 4) + warning(34, "Type Name", 5) +
             warning(36, "Mapped Name", 6) + warning(40, "Record Properties File Name", 7) +
             warning(42, "GDG number", 8),
         1},
        {"WarningsDoNotStopTheOutput",
         "BAD\nA;CAT;FS;/a;;0;\n",
         {"-d", "", "-o", "out.map"},
         "",
         warning(25, "Dataset Name", 1),
         1,
         "A;CAT;FS;/a;;0;\n"},
        {"LimitsExactly", d64 + ";CATALOG_10;VSX;" + p1024 + ";" + r1024 + ";1234;\n",
         {"-p"},
         search_listing(gdg_line(d64, "CATALOG_10", p1024, "1234")), "", 0},

        {"DatasetTooLong", std::string(65, 'D') + ";\n", {"-p"}, "",
         fatal("FM0026(S) ERROR Dataset Name " + std::string(65, 'D') + " exceedes the limit of 64. Command aborted."),
         2},
        {"DatasetFarTooLongShownWhole", std::string(3000, 'D') + ";CAT;FS;/d;;0;\n", {"-p"}, "",
         fatal("FM0026(S) ERROR Dataset Name " + std::string(3000, 'D') +
               " exceedes the limit of 64. Command aborted."),
         2},
        {"CatalogTooLong", "A;CCCCCCCCCCC;\n", {"-p"}, "",
         fatal("FM0033(S) ERROR Catalog Name CCCCCCCCCCC exceedes the limit of 10. Command aborted."), 2},
        {"TypeTooLong", "A;CAT;FSXX;\n", {"-p"}, "",
         fatal("FM0035(S) ERROR dataset type FSXX exceedes the limit of 3. Command aborted."), 2},
        {"MappedNameTooLong", "A;CAT;FS;" + p1024 + "p;\n", {"-p"}, "",
         fatal("FM0037(S) ERROR Mapped Name " + p1024 + "p exceedes the limit of 1024. Command aborted."), 2},
        {"RecordPropertyTooLong", "A;CAT;FS;/a;" + r1024 + "r;\n", {"-p"}, "",
         fatal("FM0041(S) ERROR Record Property File Name " + r1024 + "r exceedes the limit of 1024. Command aborted."),
         2},
        {"GdgNumberTooLong", "A;CAT;FS;/a;;12345;\n", {"-p"}, "",
         fatal("FM0043(S) ERROR GDG number 12345 exceedes the limit of 4. Command aborted."), 2},
        {"FatalAfterWarning", "BAD\nA;CCCCCCCCCCC;\nGOOD;;;;;;\n", {"-p"}, "",
         warning(25, "Dataset Name", 1) +
             fatal("FM0033(S) ERROR Catalog Name CCCCCCCCCCC exceedes the limit of 10. Command aborted."),
         2},
        {"FatalOnTheFirstBadLine", "A;CCCCCCCCCCC;\nA;CAT;FSXX;\n", {"-p"}, "",
         fatal("FM0033(S) ERROR Catalog Name CCCCCCCCCCC exceedes the limit of 10. Command aborted."), 2},

        {"ThirtyTwoParts", std::string(31, '.') + ";CAT;FS;/p;;0;\n",
         {"-p"},
         search_listing(plain_line(std::string(31, '.'), "CAT", "FS", "/p")), "", 0},
        {"ThirtyThirdPartAtPeriod", std::string(32, '.') + ";CAT;FS;/p;;0;\n", {"-p"}, "",
         fatal("FM0028(S) ERROR dataset " + std::string(32, '.') +
               " exceedes the imposed limit on number of fields 32. Command aborted."),
         2},
        {"ThirtyThirdPartAtOpeningBracket", std::string(31, '.') + "(;\n", {"-p"}, "",
         fatal("FM0030(S) ERROR dataset " + std::string(31, '.') +
               "( exceedes the imposed limit on number of fields 32. Command aborted."),
         2},
        {"ThirtyThirdPartAtClosingBracket", std::string(31, '.') + ")1;\n", {"-p"}, "",
         fatal("FM0030(S) ERROR dataset " + std::string(31, '.') +
               ")1 exceedes the imposed limit on number of fields 32. Command aborted."),
         2},
        {"PeriodAfterVariableStartsNoPart", "&A." + std::string(31, '.') + ";CAT;FS;/p;;0;\n",
         {"-p"},
         search_listing(plain_line("&A." + std::string(31, '.'), "CAT", "FS", "/p")), "", 0},
        {"PeriodAfterVariableThenThirtyTwoMore", "&A." + std::string(32, '.') + ";\n", {"-p"}, "",
         fatal("FM0028(S) ERROR dataset &A." + std::string(32, '.') +
               " exceedes the imposed limit on number of fields 32. Command aborted."),
         2},

        // A line is read whole: its tail never becomes an entry of its own.
        {"OverlongLineReadWhole",
         "A;CAT;FS;" + p1024 + ";" + r1024 + ";0;" +
             [] {
                 std::string tail;
                 for (int i = 0; i < 1500; ++i)
                     tail += "T;";
                 return tail;
             }() +
             "\nB;CAT;FS;/b;;0;\n",
         {"-p"},
         search_listing(plain_line("A", "CAT", "FS", p1024) + plain_line("B", "CAT", "FS", "/b")), "", 0},
        {"OverlongBadLineCountsOnce", std::string(8000, 'x') + "\ny\n", {"-p"}, search_listing(""),
         warning(25, "Dataset Name", 1) + warning(25, "Dataset Name", 2) + no_match_banner("in.map"), 1},

        {"MissingFile",
         "",
         {"-p", "-o", "out.map"},
         "",
         "fopen(): No such file or directory\n" +
             fatal("FM0023(S) ERROR accessing input file nope.map, errno=2. Command aborted."),
         2,
         std::nullopt,
         {},
         "nope.map"},
        {"InputIsADirectory",
         "",
         {"-p"},
         "",
         "fopen(): Is a directory\n" + fatal("FM0023(S) ERROR accessing input file sub, errno=21. Command aborted."),
         2,
         std::nullopt,
         {},
         "sub"},
    };
    return cases;
}

class MapReader : public ::testing::TestWithParam<map_run> {};

TEST_P(MapReader, AcceptsWarnsOrEndsTheRun)
{
    const map_run& c = GetParam();
    trel_case run = as_run(c);
    run.results = {{"out.map", c.written}};
    run.dirs = {"sub"};
    run.listings = {};
    expect_run(run);
}

INSTANTIATE_TEST_SUITE_P(Maps, MapReader, ::testing::ValuesIn(reader_cases()), case_name());

TEST(ReaderBanner, MessageFortyBreaksBeforeTheClosingStars)
{
    const std::string blanks(86, ' ');
    expect_run({"message 40", {{"in.map", "A;CAT;FS;/a;props\nB;CAT;FS;/b;;0;\n"}}, {"-i", "in.map", "-p"},
                search_listing(plain_line("B", "CAT", "FS", "/b")),
                blanks + "\n  ** FM0040(W) WARNING. Invalid Record Properties File Name in in.map at line 1\n **  \n" +
                    blanks + "\n",
                1});
}

TEST(ReaderFiles, NamesLongerThanAField)
{
    // A path of more than 1024 characters names the input and the output map.
    std::string path;
    std::vector<std::string> dirs;
    for (int i = 0; i < 12; ++i) {
        path += (i ? "/" : "") + std::string(100, static_cast<char>('a' + i));
        dirs.push_back(path);
    }
    expect_run({.name = "input and output beyond 1024 characters",
                .files = {{path + "/in.map", "A;CAT;FS;/a;;0;\n"}},
                .args = {"-i", path + "/in.map", "-p", "-o", path + "/out.map"},
                .out = search_listing(plain_line("A", "CAT", "FS", "/a")),
                .err = "",
                .status = 0,
                .results = {{path + "/out.map", "A;CAT;FS;/a;;0;\n"}},
                .dirs = dirs});
}

TEST(ReaderFiles, InputNameTooLongForTheSystem)
{
    const std::string name(300, 'n');
    expect_run({"300 characters", {}, {"-i", name, "-p"}, "",
                "fopen(): File name too long\n" +
                    banner("FM0023(S) ERROR accessing input file " + name + ", errno=36. Command aborted."),
                2});
}

}  // namespace
