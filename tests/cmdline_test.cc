// The command line end to end: every refusal with its message, stream and
// status, the order of the checks, and the option parser's conventions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "listing.h"
#include "run_trel.h"

namespace {

struct cli_case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

std::string refused(const std::string& numbered)
{
    return numbered + help_hint;
}

// Built on first use: the harness's texts are globals of another unit.
const std::vector<cli_case>& cli_cases()
{
    const std::string listed = search_listing(plain_line("A.B", "CAT", "FS", "/a/b"));

    const std::string banner_154 = banner(
        "FM0154(S) ERROR.Filemap name specified with -o option already exists. Specify unique output filemap name "
        "with -o option. Command aborted.");
    const std::string banner_161 =
        banner("FM0161(S) ERROR:Directory Pathname must be specified with -R command option. Command aborted.");
    const std::string banner_184 = banner("FM0184(S) ERROR: GDG number exceedes the allowed values");
    const std::string banner_191 = banner("FM0191(S) ERROR: Input File_Map not specified. Command aborted.");
    auto long_refused = [](const std::string& word) {
        return "trel: long options are not taken: " + word + " (trel --help alone shows the usage)\n";
    };
    auto banner_192 = [](const std::string& value, char option) {
        return banner("FM0192(S) ERROR: Value " + value + " of option -" + option +
                      " cannot be stored in a File_Map field (no ';' or line end). Command aborted.");
    };

    static const std::vector<cli_case> cases = {
        {"NoArguments", {}, help_hint, "", 0},

        // Action options after any action, FILTER included.
        {"KAfterV", {"-i", "in.map", "-V", "v.tab", "-K"}, refused("FM0155(S) ERROR: unexpected option -K\n"), "", 2},
        {"KAfterFilter", {"-i", "in.map", "-d", "A", "-K"}, refused("FM0155(S) ERROR: unexpected option -K\n"), "", 2},
        {"vAfterV", {"-V", "v.tab", "-v", "v.tab"}, refused("FM0156(S) ERROR: unexpected option -v\n"), "", 2},
        {"VAfterT", {"-t", "FS", "-V", "v.tab"}, refused("FM0157(S) ERROR: unexpected option -V\n"), "", 2},
        {"VAfterK", {"-K", "-V", "v.tab"}, refused("FM0157(S) ERROR: unexpected option -V\n"), "", 2},
        {"NAfterD", {"-d", "A", "-N", "g.tab"}, refused("FM0158(S) ERROR: unexpected option -N\n"), "", 2},
        {"rAfterN", {"-N", "g.tab", "-r", "r.tab"}, refused("FM0159(S) ERROR: unexpected option -r\n"), "", 2},
        {"VAfterV", {"-V", "v.tab", "-V", "v.tab"}, refused("FM0157(S) ERROR: unexpected option -V\n"), "", 2},

        // Filter and change options in another action.
        {"tAfterV", {"-V", "v.tab", "-t", "FS"}, refused("FM0162(S) ERROR: unexpected option -t\n"), "", 2},
        {"cAfterv", {"-v", "v.tab", "-c", "C"}, refused("FM0165(S) ERROR: unexpected option -c\n"), "", 2},
        {"dAfterN", {"-N", "g.tab", "-d", "D"}, refused("FM0167(S) ERROR: unexpected option -d\n"), "", 2},
        {"fAfterr", {"-r", "r.tab", "-f", "F"}, refused("FM0169(S) ERROR: unexpected option -f\n"), "", 2},
        {"gAfterK", {"-K", "-g", "1"}, refused("FM0171(S) ERROR: unexpected option -g\n"), "", 2},
        {"TAfterV", {"-V", "v.tab", "-T", "FS"}, refused("FM0173(S) ERROR: unexpected option -T\n"), "", 2},
        {"CAfterv", {"-v", "v.tab", "-C", "C"}, refused("FM0176(S) ERROR: unexpected option -C\n"), "", 2},
        {"DAfterN", {"-N", "g.tab", "-D", "D"}, refused("FM0178(S) ERROR: unexpected option -D\n"), "", 2},
        {"FAfterr", {"-r", "r.tab", "-F", "F"}, refused("FM0180(S) ERROR: unexpected option -F\n"), "", 2},
        {"GAfterK", {"-K", "-G", "1"}, refused("FM0182(S) ERROR: unexpected option -G\n"), "", 2},
        {"GTooLargeAfterV", {"-V", "v.tab", "-G", "100"}, refused("FM0182(S) ERROR: unexpected option -G\n"), "", 2},
        {"BadTypeAfterV", {"-V", "v.tab", "-t", "fs"}, refused("FM0162(S) ERROR: unexpected option -t\n"), "", 2},

        // Values of -t and -T.
        {"tLowerCase", {"-t", "fs"}, refused("FM0164(S) ERROR: invalid -t type. Specify FS, VS, GDG or LIB\n"), "", 2},
        {"tLonger", {"-t", "FSX"}, refused("FM0164(S) ERROR: invalid -t type. Specify FS, VS, GDG or LIB\n"), "", 2},
        {"tEmpty", {"-t", ""}, refused("FM0164(S) ERROR: invalid -t type. Specify FS, VS, GDG or LIB\n"), "", 2},
        {"TLowerCase", {"-T", "vs"}, refused("FM0175(S) ERROR: invalid -T type. Specify FS, VS, GDG or LIB\n"), "", 2},
        {"TLibAccepted", {"-i", "empty.map", "-T", "LIB"}, "", "", 0},

        // -G: a leading decimal integer below 100.
        {"G99", {"-i", "empty.map", "-G", "99"}, "", "", 0},
        {"GNegative", {"-i", "empty.map", "-G", "-5"}, "", "", 0},
        {"GNoDigits", {"-i", "empty.map", "-G", "abc"}, "", "", 0},
        {"GEmpty", {"-i", "empty.map", "-G", ""}, "", "", 0},
        {"GBlanksAnd99", {"-i", "empty.map", "-G", "  99"}, "", "", 0},
        {"G99ThenText", {"-i", "empty.map", "-G", "99x"}, "", "", 0},
        {"G100", {"-i", "empty.map", "-G", "100"}, "", banner_184, 2},
        {"GBlanksSign100", {"-G", " +100"}, "", banner_184, 2},
        {"G100ThenText", {"-G", "100abc"}, "", banner_184, 2},
        {"GHuge", {"-G", "99999999999999999999"}, "", banner_184, 2},
        {"G100EndsParsing", {"-G", "100", "-t", "fs"}, "", banner_184, 2},

        // -R.
        {"REmpty", {"-R", "", "-t", "fs"}, "", banner_161, 2},
        {"RIgnoredByFilter", {"-i", "in.map", "-R", "props", "-p"}, listed, "", 0},

        // -C, -G and -R values that a map field cannot hold: refused when
        // read, before the map is read or anything written.
        {"CSemicolon", {"-i", "in.map", "-C", "X;Y", "-o", "new.map"}, "", banner_192("X;Y", 'C'), 2},
        {"CLineFeed", {"-i", "nope.map", "-C", "X\nY", "-o", "new.map"}, "", banner_192("X\nY", 'C'), 2},
        {"GSemicolon", {"-i", "in.map", "-G", "5;", "-o", "new.map"}, "", banner_192("5;", 'G'), 2},
        {"GLineFeed", {"-i", "in.map", "-G", "5\n0", "-o", "new.map"}, "", banner_192("5\n0", 'G'), 2},
        {"GSemicolonAndTooLarge", {"-G", "100;"}, "", banner_192("100;", 'G'), 2},
        {"RSemicolon", {"-i", "in.map", "-r", "r.tab", "-R", "r;d", "-o", "new.map"}, "", banner_192("r;d", 'R'), 2},
        {"RLineFeed", {"-i", "in.map", "-r", "r.tab", "-R", "r\nd"}, "", banner_192("r\nd", 'R'), 2},
        {"RInAnotherAction", {"-i", "in.map", "-p", "-R", ";"}, "", banner_192(";", 'R'), 2},
        {"CAttached", {"-i", "in.map", "-C;"}, "", banner_192(";", 'C'), 2},
        {"CRefusedThoughALaterValueFits", {"-i", "in.map", "-C", "X;", "-C", "X", "-p"}, "", banner_192("X;", 'C'), 2},
        {"CBeforeLaterRefusals",
         {"-C", "X;Y", "-t", "fs", "-o", "exists.txt", "-V", "v.tab"},
         "",
         banner_192("X;Y", 'C'),
         2},
        {"GBeforeMissingInput", {"-p", "-G", "1;"}, "", banner_192("1;", 'G'), 2},
        {"CAfterEarlierRefusal", {"-t", "fs", "-C", "X;Y"}, refused("FM0164(S) ERROR: invalid -t type. Specify FS, VS, GDG or LIB\n"), "", 2},
        {"CAfterExistingOutput", {"-o", "exists.txt", "-C", "X;Y"}, help_hint, banner_154, 2},
        {"CInAnotherActionIsRefusedFirst",
         {"-V", "v.tab", "-C", "X;Y"},
         refused("FM0176(S) ERROR: unexpected option -C\n"),
         "",
         2},
        {"REmptyBeforeItsValue", {"-R", "", "-C", "X;"}, "", banner_161, 2},
        {"CCarriageReturnAccepted", {"-i", "in.map", "-C", "X\rY", "-G", "5\r", "-p"}, listed, "", 0},

        // -o: tested at once, before the options behind it.
        {"oExistingFile", {"-i", "in.map", "-o", "exists.txt", "-p"}, help_hint, banner_154, 2},
        {"oExistingDirectory", {"-i", "in.map", "-o", "existdir", "-p"}, help_hint, banner_154, 2},
        {"oExistingBeforeLaterOptions",
         {"-o", "exists.txt", "-V", "v.tab", "-t", "fs", "-Z"},
         help_hint,
         banner_154,
         2},
        {"oDanglingSymbolicLink", {"-i", "in.map", "-o", "dangling", "-p"}, help_hint, banner_154, 2},
        {"oExistingWithHelp", {"-h", "-o", "exists.txt"}, full_usage, banner_154, 2},
        {"oEmptyMeansNoOutput", {"-i", "in.map", "-p", "-o", ""}, listed, "", 0},
        {"oLastCounts", {"-i", "in.map", "-o", "new.map", "-o", "", "-p"}, listed, "", 0},

        // -i.
        {"iMissing", {"-p"}, help_hint, banner_191, 2},
        {"iEmpty", {"-i", "", "-p"}, help_hint, banner_191, 2},
        {"iLastCounts", {"-i", "nope.map", "-i", "in.map", "-p"}, listed, "", 0},
        {"iLastEmpty", {"-i", "in.map", "-i", "", "-p"}, help_hint, banner_191, 2},

        // Checks after parsing, in their order.
        {"InputAlone", {"-i", "in.map"}, help_hint, "", 2},
        {"InputWithSwitchesOnly", {"-i", "in.map", "-e", "-x", "-y", "-R", "props", "-w"}, help_hint, "", 2},
        {"NoActionBeforeInput", {"-e", "-x"}, help_hint, "", 2},
        {"EraseWithPrint", {"-e", "-P", "-i", "in.map"}, refused("FM0185(S) ERROR: unexpected option -P\n"), "", 2},
        {"EraseWithPrintInVsam",
         {"-V", "v.tab", "-e", "-P", "-i", "in.map"},
         refused("FM0185(S) ERROR: unexpected option -P\n"),
         "",
         2},
        {"EraseWithPrintBeforeFileCheck",
         {"-K", "-e", "-P", "-p", "-i", "in.map"},
         refused("FM0185(S) ERROR: unexpected option -P\n"),
         "",
         2},
        {"FileCheckSearch",
         {"-K", "-n", "-P", "-p", "-i", "in.map"},
         refused("FM0188(S) ERROR: unexpected option -p\n"),
         "",
         2},
        {"FileCheckPrint",
         {"-K", "-n", "-P", "-i", "in.map"},
         refused("FM0189(S) ERROR: unexpected option -P\n"),
         "",
         2},
        {"FileCheckNames", {"-K", "-n", "-i", "in.map"}, refused("FM0190(S) ERROR: unexpected option -n\n"), "", 2},
        {"FileCheckBeforeInput", {"-K", "-p"}, refused("FM0188(S) ERROR: unexpected option -p\n"), "", 2},
        {"DirsWithoutFileCheck",
         {"-d", "A", "-y", "-x", "-i", "in.map"},
         refused("FM0186(S) ERROR: unexpected option -x\n"),
         "",
         2},
        {"FilesWithoutFileCheck",
         {"-d", "A", "-y", "-i", "in.map"},
         refused("FM0187(S) ERROR: unexpected option -y\n"),
         "",
         2},
        {"DirsBeforeNames",
         {"-V", "v.tab", "-n", "-x", "-i", "in.map"},
         refused("FM0186(S) ERROR: unexpected option -x\n"),
         "",
         2},
        {"NamesWithoutFilter", {"-V", "v.tab", "-n", "-i", "in.map"}, help_hint, "", 2},
        {"NamesWithoutFilterBeforeInput", {"-V", "v.tab", "-n"}, help_hint, "", 2},

        // -h.
        {"HelpAlone", {"-h"}, full_usage, "", 2},
        {"HelpWithRefusal",
         {"-h", "-t", "fs"},
         "FM0164(S) ERROR: invalid -t type. Specify FS, VS, GDG or LIB\n" + full_usage,
         "",
         2},
        {"HelpAfterRefusal",
         {"-t", "fs", "-h"},
         refused("FM0164(S) ERROR: invalid -t type. Specify FS, VS, GDG or LIB\n"),
         "",
         2},
        {"HelpWithoutInput", {"-h", "-p"}, full_usage, banner_191, 2},
        {"HelpInValidLine", {"-h", "-i", "in.map", "-p"}, listed, "", 0},

        // --help and --version only as the whole command line. A long option
        // where the option parser would take options is refused before any
        // option takes effect: read as letters, --help would be -h -e -l -p
        // and erase; a word that is an option's argument stays one.
        {"LongHelpAlone", {"--help"}, long_help, "", 0},
        {"LongVersionAlone", {"--version"}, "trel " TREL_VERSION "\n", "", 0},
        {"LongHelpBesideOptions", {"--help", "-i", "in.map"}, help_hint, long_refused("--help"), 2},
        {"LongHelpAfterOptions", {"-i", "in.map", "-o", "new.map", "--help"}, help_hint, long_refused("--help"), 2},
        {"LongVersionBesideOptions", {"--version", "-i", "in.map"}, help_hint, long_refused("--version"), 2},
        {"LongHelpTwice", {"--help", "--help"}, help_hint, long_refused("--help"), 2},
        {"LongHelpMisspelt", {"--hlep"}, help_hint, long_refused("--hlep"), 2},
        {"LongOptionOfThreeDashes", {"---"}, help_hint, long_refused("---"), 2},
        {"LongOptionWithValue", {"-i", "in.map", "-p", "--output=x.map"}, help_hint, long_refused("--output=x.map"), 2},
        {"LongOptionBeforeExistingOutput", {"-o", "exists.txt", "--x"}, help_hint, long_refused("--x"), 2},
        {"LongOptionAfterGroupedLetters", {"-pi", "in.map", "--x"}, help_hint, long_refused("--x"), 2},
        {"LongOptionBeforeTraceTakesEffect", {"-a", "-i", "in.map", "-p", "--x"}, help_hint, long_refused("--x"), 2},
        {"LongOptionAfterUnknownLetter", {"-Z", "-i", "in.map", "--x"}, help_hint, long_refused("--x"), 2},
        {"FirstLongOptionNamed", {"-i", "in.map", "--x", "--help"}, help_hint, long_refused("--x"), 2},
        {"LongVersionAfterDoubleDash", {"--", "--version"}, help_hint, "", 2},
        {"LongHelpAfterDoubleDash", {"-i", "in.map", "-p", "--", "--help"}, listed, "", 0},
        {"LongHelpAfterFirstWord", {"-i", "in.map", "-p", "word", "--help"}, listed, "", 0},
        {"LongHelpAfterLoneDash", {"-i", "in.map", "-p", "-", "--help"}, listed, "", 0},
        {"LongWordAsInputName",
         {"-p", "-i", "--help"},
         "",
         "fopen(): No such file or directory\n" +
             banner("FM0023(S) ERROR accessing input file --help, errno=2. Command aborted."),
         2},
        {"LongWordAsChangeValue", {"-i", "in.map", "-F", "--x", "-p"}, listed, "", 0},
        {"DoubleDashAsChangeValue", {"-i", "in.map", "-F", "--", "-p", "--x"}, help_hint, long_refused("--x"), 2},
        {"LongWordAsAttachedValue", {"-i", "in.map", "-p", "-d--help"}, search_listing(""), no_match_banner("in.map"), 1},

        // The option parser.
        {"UnknownOptionGoesOn", {"-Z", "-i", "in.map", "-p"}, listed, "trel: invalid option -- 'Z'\n", 0},
        {"MissingArgumentGoesOn",
         {"-i", "in.map", "-p", "-d"},
         listed,
         "trel: option requires an argument -- 'd'\n",
         0},
        {"MissingInputArgument", {"-p", "-i"}, help_hint, "trel: option requires an argument -- 'i'\n" + banner_191, 2},
        {"StopsAtFirstWord", {"-i", "in.map", "word", "-p"}, help_hint, "", 2},
        {"WordsAfterOptionsIgnored", {"-i", "in.map", "-p", "word", "-Z", "-t", "fs"}, listed, "", 0},
        {"DoubleDashEndsOptions", {"-i", "in.map", "-p", "--", "-t", "fs"}, listed, "", 0},
        {"GroupedLetters", {"-pwi", "in.map"}, listed, "", 0},
    };
    return cases;
}

void PrintTo(const cli_case& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLine : public ::testing::TestWithParam<cli_case> {};

// A command line never writes anything but the output map it names.
TEST_P(CommandLine, RefusesOrRunsAndWritesNothingElse)
{
    const cli_case& c = GetParam();
    expect_run({.name = c.name,
                .files = {{"in.map", "A.B;CAT;FS;/a/b;;0;\n"}, {"empty.map", ""}, {"exists.txt", "keep\n"}},
                .args = c.args,
                .out = c.out,
                .err = c.err,
                .status = c.status,
                .results = {{"exists.txt", "keep\n"}},
                .dirs = {"existdir"},
                .listings = {{".", {"dangling", "empty.map", "existdir", "exists.txt", "in.map"}}},
                .links = {{"dangling", "nowhere/x.map"}}});
}

INSTANTIATE_TEST_SUITE_P(Refusals, CommandLine, ::testing::ValuesIn(cli_cases()), case_name());

TEST(CmdlineFiles, AttachedArgumentsAndTheChosenFilter)
{
    expect_run({"-iin.map -tVS", {{"in.map", "A.B;CAT;FS;/a/b;;0;\nV.S;CAT;VS;/v/s;;0;\n"}}, {"-iin.map", "-tVS", "-p"},
                search_listing(plain_line("V.S", "CAT", "VS", "/v/s")), "", 0});
}

// A carriage return can stand inside a field: the map reads back unchanged.
TEST(CmdlineFiles, CarriageReturnInAValueIsKept)
{
    scratch_dir dir;
    dir.write("in.map", "A.B;CAT;FS;/a/b;;0;\n");
    dir.write("r.tab", "A.B F 80\n");
    ASSERT_EQ(mkdir(dir.file("p\rq").c_str(), 0755), 0);
    expect_outcome({.name = "-C and -G", .results = {{"changed.map", "A.B;X\rY;FS;/a/b;;5\r;\n"}}},
                   run_trel({"-i", "in.map", "-C", "X\rY", "-G", "5\r", "-o", "changed.map"}, dir.path()), dir);
    const std::string written = "A.B;X\rY;FS;/a/b;p\rq/F80.trel;5\r;\n";
    expect_outcome({.name = "-R", .results = {{"props.map", written}, {"p\rq/F80.trel", "record 80\n"}}},
                   run_trel({"-i", "changed.map", "-r", "r.tab", "-R", "p\rq", "-o", "props.map"}, dir.path()), dir);
    expect_outcome({.name = "read back",
                    .out = search_listing(gdg_line("A.B", "X\rY", "/a/b", "5\r")),
                    .results = {{"again.map", written}}},
                   run_trel({"-i", "props.map", "-p", "-o", "again.map"}, dir.path()), dir);
}

TEST(CmdlineFiles, OutputOfAFilterWithoutListing)
{
    expect_run({"-t GDG -d \"\" -o new.map", {{"in.map", "A.B;CAT;FS;/a/b;;0;\n"}},
                {"-i", "in.map", "-t", "GDG", "-d", "", "-o", "new.map"}, "", "", 0,
                {{"new.map", "A.B;CAT;FS;/a/b;;0;\n"}}});
}

TEST(Smoke, NoArgumentsPrintsHelpHint)
{
    expect_run({"no arguments", {}, {}, help_hint, "", 0});
}

}  // namespace
