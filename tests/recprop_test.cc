#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "listing.h"
#include "run_trel.h"

namespace {

// A.PLAIN names two entries; the others one each.
const std::string rec_map =
    "# record property test map\n"
    "A.PLAIN;CAT1;FS;/d/plain;;0;\n"
    "A.VSAM;CAT1;VS;/d/vsam;old.trel;0;\n"
    "A.LIB;__LIB;FS;/d/lib;;0;\n"
    "A.GDG;CAT2;FS;/d/gdg;;3;\n"
    "A.PLAIN;CAT3;FS;/d/plain2;;0;\n";

// The output map of rec_map with these record-property paths, in map order.
std::string map_with(const std::string& plain, const std::string& vsam, const std::string& lib,
                     const std::string& gdg, const std::string& plain2)
{
    return "A.PLAIN;CAT1;FS;/d/plain;" + plain + ";0;\n" + "A.VSAM;CAT1;VS;/d/vsam;" + vsam + ";0;\n" +
           "A.LIB;__LIB;FS;/d/lib;" + lib + ";0;\n" + "A.GDG;CAT2;FS;/d/gdg;" + gdg + ";3;\n" +
           "A.PLAIN;CAT3;FS;/d/plain2;" + plain2 + ";0;\n";
}

using file_set = std::map<std::string, std::string>;

std::string at_line(int number, int line)
{
    const char* text = number == 120 ? "(S) ERROR:Missing dataset name in Record Descriptor Table"
                                     : "(S) ERROR: Invalid Record in Record Descriptor Table";
    return banner("FM0" + std::to_string(number) + text + " at line " + std::to_string(line) +
                  ". Command aborted.");
}

const std::string no_directory =
    banner("FM0125(S) ERROR:Directory pathname must be specified with -R command option. Command aborted.");
const std::string nothing_updated =
    banner("FM0128(W) WARNING. No matching entries found between in.map and r.tab\n");
const std::string nothing_compared = banner("FM0129(W) WARNING:No matching entries found between r.tab and in.map.");

const std::string f80 = "props/F80.trel";

struct rec_case {
    const char* name;
    std::string table;
    std::vector<std::string> options = {"-R", "props"};  // after -i in.map -r r.tab -o out.map
    std::string out = "";
    std::string err = "";
    int status = 0;
    std::optional<std::string> map = std::nullopt;  // none: no output map written
    file_set files = {};                            // the files in props afterwards
    file_set existing = {};                         // the files in props before
};

const std::string long_junk(5000, 'x');

// Built on first use: the cases quote texts of another unit (the usage).
const std::vector<rec_case>& rec_cases()
{
    static const std::vector<rec_case> cases = {
        // The table reader.
        {.name = "FixedWithBlanks",
         .table = "A.PLAIN F 80\n",
         .map = map_with(f80, "old.trel", "", "", f80),
         .files = {{"F80.trel", "record 80\n"}}},
        {.name = "LeadingBlanksAndCarriageReturn",
         .table = " \t A.PLAIN F 80\r\n",
         .map = map_with(f80, "old.trel", "", "", f80),
         .files = {{"F80.trel", "record 80\n"}}},
        {.name = "TabsOnly",
         .table = "A.PLAIN\tF\t80",
         .map = map_with(f80, "old.trel", "", "", f80),
         .files = {{"F80.trel", "record 80\n"}}},
        {.name = "RunsOfBlanksAndTabs",
         .table = "A.PLAIN  \t F \t 80\n",
         .map = map_with(f80, "old.trel", "", "", f80),
         .files = {{"F80.trel", "record 80\n"}}},
        {.name = "FourthFieldIgnored",
         .table = "A.PLAIN F 80 more fields\n",
         .map = map_with(f80, "old.trel", "", "", f80),
         .files = {{"F80.trel", "record 80\n"}}},
        {.name = "LongLineReadWhole",
         .table = "A.PLAIN F 80 " + long_junk + "\n",
         .map = map_with(f80, "old.trel", "", "", f80),
         .files = {{"F80.trel", "record 80\n"}}},
        {.name = "LengthNotTested",
         .table = "A.GDG F ABC\n",
         .map = map_with("", "old.trel", "", "props/FABC.trel", ""),
         .files = {{"FABC.trel", "record ABC\n"}}},
        {.name = "EmptyLine", .table = "A.PLAIN F 80\n\nA.GDG F 80\n", .err = at_line(120, 2), .status = 2},
        {.name = "LastLineEmpty", .table = "A.PLAIN F 80\n\n", .err = at_line(120, 2), .status = 2},
        {.name = "BlanksOnly", .table = " \t\r\n", .err = at_line(120, 1), .status = 2},
        {.name = "NameAlone", .table = "A.PLAIN\n", .err = at_line(122, 1), .status = 2},
        {.name = "NameAndBlanks", .table = "A.GDG F 80\nA.PLAIN \t \r\n", .err = at_line(122, 2), .status = 2},
        {.name = "NoLength", .table = "A.PLAIN F\n", .err = at_line(124, 1), .status = 2},
        {.name = "CodeAndBlanks", .table = "A.PLAIN F  \n", .err = at_line(124, 1), .status = 2},
        {.name = "TabThenBlankSplitsAtBlank", .table = "A.PLAIN\tF 80\n", .err = at_line(124, 1), .status = 2},
        {.name = "LineAfterLongLine", .table = "A.PLAIN F 80 " + long_junk + "\nA.GDG\n", .err = at_line(122, 2),
         .status = 2},
        {.name = "SlashInCode", .table = "A.PLAIN F 80\nA.GDG ../F 80\n", .err = at_line(122, 2), .status = 2},
        {.name = "SlashInLength", .table = "A.PLAIN F 8/0\n", .err = at_line(124, 1), .status = 2},
        {.name = "SlashInCodeWithoutLength", .table = "A.PLAIN a/b\n", .err = at_line(122, 1), .status = 2},
        {.name = "SemicolonInCode", .table = "A.PLAIN F;X 80\n", .err = at_line(122, 1), .status = 2},
        {.name = "SemicolonInLength", .table = "A.PLAIN F 80;\n", .err = at_line(124, 1), .status = 2},

        // The files and the stored paths.
        {.name = "VariableAndOtherCodes",
         .table = "A.VSAM V 256\nA.LIB FB 80\nA.GDG f 80\n",
         .map = map_with("", "props/V256.trel", "props/FB80.trel", "props/f80.trel", ""),
         .files = {{"V256.trel", "recordv 256\n"}, {"FB80.trel", "FB 80\n"}, {"f80.trel", "f 80\n"}}},
        {.name = "SharedFormatOneFile",
         .table = "A.PLAIN F 80\nA.GDG F 80\n",
         .map = map_with(f80, "old.trel", "", f80, f80),
         .files = {{"F80.trel", "record 80\n"}}},
        {.name = "LastLineWins",
         .table = "A.PLAIN F 80\nA.PLAIN V 90\n",
         .map = map_with("props/V90.trel", "old.trel", "", "", "props/V90.trel"),
         .files = {{"F80.trel", "record 80\n"}, {"V90.trel", "recordv 90\n"}}},
        {.name = "OneNameTwoLines",
         .table = "A.PLAIN F 80\nA.GDG F8 0\n",
         .map = map_with(f80, "old.trel", "", f80, f80),
         .files = {{"F80.trel", "F8 0\n"}}},
        {.name = "OneNameLineRestored",
         .table = "A.PLAIN F 80\nA.GDG F8 0\nA.LIB F 80\n",
         .map = map_with(f80, "old.trel", f80, f80, f80),
         .files = {{"F80.trel", "record 80\n"}}},
        {.name = "ExistingFileEmptied",
         .table = "A.GDG F 80\n",
         .map = map_with("", "old.trel", "", f80, ""),
         .files = {{"F80.trel", "record 80\n"}, {"other.trel", "kept\n"}},
         .existing = {{"F80.trel", "a much longer line that was there before\n"}, {"other.trel", "kept\n"}}},
        {.name = "TrailingSlash",
         .table = "A.GDG F 80\n",
         .options = {"-R", "props/"},
         .map = map_with("", "old.trel", "", "props//F80.trel", ""),
         .files = {{"F80.trel", "record 80\n"}}},
        {.name = "MissingDirectory",
         .table = "A.GDG F 80\nA.PLAIN F 80\n",
         .options = {"-R", "nodir"},
         .err = "fopen(): No such file or directory\n" +
                banner("FM0127(S) ERROR opening file nodir/F80.trel to write record property, for the dataset A.GDG, "
                       "errno=2. Command aborted."),
         .status = 2},

        // No directory, no match.
        {.name = "NoDirectory", .table = "A.PLAIN F 80\n", .options = {}, .out = help_hint, .err = no_directory,
         .status = 2},
        {.name = "NoDirectoryBeforeNoMatch", .table = "NOT.IN.MAP F 80\n", .options = {}, .out = help_hint,
         .err = no_directory, .status = 2},
        {.name = "NoDirectoryAfterListing",
         .table = "A.GDG F 80\n",
         .options = {"-p"},
         .out = search_header() + gdg_line("A.GDG", "CAT2", "/d/gdg", "3") + rule + help_hint,
         .err = no_directory,
         .status = 2},
        {.name = "NoDirectoryFullUsage", .table = "A.PLAIN F 80\n", .options = {"-h"}, .out = full_usage,
         .err = no_directory, .status = 2},
        {.name = "NoMatch", .table = "NOT.IN.MAP F 80\na.plain F 80\n", .err = nothing_updated, .status = 1},
        {.name = "EmptyTable", .table = "", .err = nothing_updated, .status = 1},
        {.name = "CompareNoMatch",
         .table = "NOT.IN.MAP F 80\n",
         .options = {"-R", "props", "-p"},
         .out = search_header() + rule,
         .err = nothing_compared,
         .status = 1},
        {.name = "CompareEmptyTable",
         .table = "",
         .options = {"-R", "props", "-p", "-P"},
         .out = search_header() + rule,
         .err = nothing_compared,
         .status = 1},

        // Listings.
        {.name = "CompareUpdateAndReport",
         .table = "A.GDG F 80\nA.LIB V 10\nA.PLAIN U 1\n",
         .options = {"-R", "props", "-p", "-P"},
         .out = search_header() + gdg_line("A.GDG", "CAT2", "/d/gdg", "3") + lib_line("A.LIB", "/d/lib") +
                plain_line("A.PLAIN", "CAT1", "FS", "/d/plain") + plain_line("A.PLAIN", "CAT3", "FS", "/d/plain2") +
                rule + change_header() + plain_line("A.PLAIN", "CAT1", "FS", "/d/plain") +
                lib_line("A.LIB", "/d/lib") + gdg_line("A.GDG", "CAT2", "/d/gdg", "3") +
                plain_line("A.PLAIN", "CAT3", "FS", "/d/plain2") + rule,
         .map = map_with("props/U1.trel", "old.trel", "props/V10.trel", f80, "props/U1.trel"),
         .files = {{"F80.trel", "record 80\n"}, {"V10.trel", "recordv 10\n"}, {"U1.trel", "U 1\n"}}},
        {.name = "ChangeReportAlone",
         .table = "A.VSAM F 80\n",
         .options = {"-R", "props", "-P"},
         .out = change_header() + plain_line("A.VSAM", "CAT1", "VS", "/d/vsam") + rule,
         .map = map_with("", f80, "", "", ""),
         .files = {{"F80.trel", "record 80\n"}}},
    };
    return cases;
}

void PrintTo(const rec_case& c, std::ostream* os)
{
    *os << c.name;
}

class RecordPropertyAction : public ::testing::TestWithParam<rec_case> {};

TEST_P(RecordPropertyAction, WritesPropertyFilesAndTheirPathsInTheMap)
{
    const rec_case& c = GetParam();
    trel_case run = {c.name, {{"in.map", rec_map}, {"r.tab", c.table}},
                     joined({"-i", "in.map", "-r", "r.tab", "-o", "out.map"}, c.options), c.out, c.err, c.status,
                     {{"out.map", c.map}}, {"props"}};
    for (const auto& [name, content] : c.existing)
        run.files.push_back({"props/" + name, content});
    std::vector<std::string> names;
    for (const auto& [name, content] : c.files.empty() ? c.existing : c.files) {
        run.results.push_back({"props/" + name, content});
        names.push_back(name);
    }
    run.listings = {{"props", names}};
    expect_run(run);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordPropertyAction, ::testing::ValuesIn(rec_cases()), case_name());

TEST(RecordDescriptorTable, MissingTableEndsTheRun)
{
    expect_run({"missing table", {{"in.map", rec_map}}, {"-i", "in.map", "-r", "none.tab", "-R", ".", "-p"}, "",
                "fopen(): No such file or directory\n" +
                    banner("FM0117(S) ERROR accessing input file none.tab for modifying RECORD PROPERTIES. "
                           "Command aborted."),
                2});
}

// The directories, each in the one before, of a path of `length` characters
// made of components of at most 100 characters; the last is the path.
std::vector<std::string> long_directory(std::size_t length)
{
    std::vector<std::string> dirs;
    std::string path;
    while (path.size() < length) {
        std::size_t part = std::min<std::size_t>(100, length - path.size() - (path.empty() ? 0 : 1));
        if (!path.empty())
            path += "/";
        path += std::string(part, 'd');
        dirs.push_back(path);
    }
    return dirs;
}

TEST(RecordPropertyPath, PathsUpTo1023CharactersAreWrittenLongerOnesRefused)
{
    const std::vector<std::string> dirs = long_directory(1014);
    const std::string props = dirs.back();
    ASSERT_EQ(props.size(), 1014u);

    // 1014 + "/F80.trel": 1023 characters.
    const std::string accepted = props + "/F80.trel";
    ASSERT_EQ(accepted.size(), 1023u);
    expect_run({.name = "1023 characters",
                .files = {{"in.map", rec_map}, {"r.tab", "A.GDG F 80\n"}},
                .args = {"-i", "in.map", "-r", "r.tab", "-R", props, "-o", "out.map"},
                .results = {{accepted, "record 80\n"}, {"out.map", map_with("", "old.trel", "", accepted, "")}},
                .dirs = dirs});

    const std::string refused = props + "/F800.trel";
    ASSERT_EQ(refused.size(), 1024u);
    expect_run({.name = "1024 characters",
                .files = {{"in.map", rec_map}, {"r.tab", "A.GDG F 800\n"}},
                .args = {"-i", "in.map", "-r", "r.tab", "-R", props, "-o", "out.map"},
                .err = banner("FM0126(S) ERROR:Size of Record Property " + refused +
                              " exceedes the limit of 1024 bytes. Command aborted."),
                .status = 2,
                .results = {{refused, std::nullopt}, {"out.map", std::nullopt}},
                .dirs = dirs,
                .listings = {{props, {}}}});
}

// A run whose V80.trel is a symbolic link to `target`: refused there, and
// F80.trel, written before, does not take its name.
trel_case v80_link_case(const std::string& name, const std::string& table, const std::string& target)
{
    return {.name = name,
            .files = {{"in.map", rec_map}, {"r.tab", table}},
            .args = {"-i", "in.map", "-r", "r.tab", "-R", "props", "-o", "out.map"},
            .err = "fopen(): Too many levels of symbolic links\n" +
                   banner("FM0127(S) ERROR opening file props/V80.trel to write record property, for the dataset "
                          "A.GDG, errno=40. Command aborted."),
            .status = 2,
            .results = {{"props/F80.trel", std::nullopt}, {"out.map", std::nullopt}},
            .dirs = {"props"},
            .listings = {{"props", {"V80.trel"}}},
            .links = {{"props/V80.trel", target}}};
}

// A link to a device is refused like any link: nothing reaches the device.
TEST(RecordPropertyFile, LinkToADeviceEndsTheRun)
{
    expect_run(v80_link_case("link to /dev/full", "A.PLAIN F 80\nA.GDG V 80\n", "/dev/full"));
}

// A second name of one file is a link, refused before the file is touched.
TEST(RecordPropertyFile, LinkToAnotherPropertyFileEndsTheRun)
{
    expect_run(v80_link_case("V80.trel is F80.trel", "A.PLAIN F 80\nA.GDG V 80\nA.LIB F 80\n", "F80.trel"));
}

// A file created without write permission cannot be opened again by the
// next pair of the same format.
TEST(RecordPropertyFile, ReopenRefusedAtSecondPair)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    run_options no_write;
    no_write.umask = 0277;
    expect_run({.name = "F80.trel made read-only",
                .files = {{"in.map", rec_map}, {"r.tab", "A.GDG F 80\nA.LIB F 80\n"}},
                .args = {"-i", "in.map", "-r", "r.tab", "-R", "props", "-o", "out.map"},
                .err = "fopen(): Permission denied\n" +
                       banner("FM0127(S) ERROR opening file props/F80.trel to write record property, for the "
                              "dataset A.LIB, errno=13. Command aborted."),
                .status = 2,
                .results = {{"out.map", std::nullopt}},
                .dirs = {"props"},
                .options = no_write});
}

// The names in a directory, "." and ".." left out, that `keep` takes.
template <class Keep>
int names_in(const std::string& path, Keep keep)
{
    int count = 0;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            count += e->d_name[0] != '.' && keep(path + "/" + e->d_name);
        closedir(d);
    }
    return count;
}

// Whether a descriptor of /proc/PID/fd is open on a file in `dir`.
bool open_in(const std::string& fd, const std::string& dir)
{
    char target[4096];
    const ssize_t n = readlink(fd.c_str(), target, sizeof target - 1);
    return n > 0 && std::string(target, static_cast<std::size_t>(n)).rfind(dir + "/", 0) == 0;
}

// The files wait for their sync held open, but never more than 256 (and
// the few being written) at once, well inside a limit of open files.
TEST(RecordPropertyFile, AtMostAFewHundredHeldOpenForTheSync)
{
    if (wrapped_run())
        GTEST_SKIP() << "the wrapper holds descriptors of its own";
    std::string map;
    std::string table;
    for (int i = 1; i <= 600; ++i) {
        const std::string n = std::to_string(i);
        map += "DS" + n + ";CAT;FS;/d/f" + n + ";;0;\n";
        table += "DS" + n + " F " + n + "\n";
    }
    scratch_dir dir;
    dir.write("in.map", map);
    dir.write("r.tab", table);
    ASSERT_EQ(mkdir(dir.file("props").c_str(), 0755), 0);
    trel_process run({"-i", "in.map", "-r", "r.tab", "-R", "props", "-o", "out.map"}, dir.path(),
                     failing("fsync:stop:path=.trel:times=1"));
    ASSERT_TRUE(run.wait_stopped());
    const std::string props = dir.file("props");
    EXPECT_LE(names_in("/proc/" + std::to_string(run.pid()) + "/fd",
                       [&](const std::string& fd) { return open_in(fd, props); }),
              256 + 4);
    run.signal(SIGCONT);
    const trel_result r = run.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(names_in(dir.file("props"), [](const std::string&) { return true; }), 600);
}

}  // namespace
