// The File_Map writer: what the output map holds, where and how it is
// created, and that a run that fails leaves no map and no temporary file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "console.h"
#include "filemap.h"
#include "filemap_reader.h"
#include "filemap_writer.h"
#include "listing.h"
#include "options.h"
#include "run_trel.h"

namespace {

const char* const mixed_map = "# File_Map of the tests\n"
                              "\n"
                              "A.ONE;CAT;FS;/a/one;props/a.one;0;\n"
                              "A.TWO;CAT;VS;/a/two;;0;\r\n"
                              "\r\n"
                              "B.ONE;CAT;FS;/b/one;;3;trailing text;\n"
                              "BAD LINE\n"
                              "  B.TWO ;;;;;;\n"
                              "LIB.ONE;__LIB;FS;/lib/one;;0;\n";

const char* const mixed_entries = "A.ONE;CAT;FS;/a/one;props/a.one;0;\n"
                                  "A.TWO;CAT;VS;/a/two;;0;\n"
                                  "B.ONE;CAT;FS;/b/one;;3;\n"
                                  "  B.TWO ;;;;;;\n"
                                  "LIB.ONE;__LIB;FS;/lib/one;;0;\n";

const std::vector<map_run>& writer_cases()
{
    const std::string bad_line = banner("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 7.");
    static const std::vector<map_run> cases = {
        {"EntriesOnlyInInputOrder",
         mixed_map,
         {"-d", "", "-o", "out.map"},
         "",
         bad_line,
         1,
         mixed_entries},
        {"ListingThenOutput",
         "A;CAT;FS;/a;;0;\n",
         {"-p", "-o", "out.map"},
         search_listing(plain_line("A", "CAT", "FS", "/a")),
         "",
         0,
         "A;CAT;FS;/a;;0;\n"},
        {"EmptyListWritesEmptyMap",
         "# nothing but a comment\n",
         {"-c", "", "-o", "out.map"},
         "",
         "",
         0,
         ""},
        {"ErasedEntriesLeftOut",
         mixed_map,
         {"-e", "-d", "B.", "-o", "out.map"},
         erase_listing(gdg_line("B.ONE", "CAT", "/b/one", "3") + gdg_line("  B.TWO ", "", "", "")),
         bad_line,
         1,
         "A.ONE;CAT;FS;/a/one;props/a.one;0;\n"
         "A.TWO;CAT;VS;/a/two;;0;\n"
         "LIB.ONE;__LIB;FS;/lib/one;;0;\n"},
        {"OutputInAnotherDirectory",
         "A;CAT;FS;/a;;0;\n",
         {"-t", "FS", "-o", "sub/out.map"},
         "",
         "",
         0,
         std::nullopt},
        {"OutputDirectoryMissing",
         "A;CAT;FS;/a;;0;\n",
         {"-t", "FS", "-o", "nodir/out.map"},
         "",
         "fopen(): No such file or directory\n" +
             banner("FM0153(S) ERROR accesing output file nodir/out.map, errno=2. Command aborted."),
         2,
         std::nullopt},
        {"NoMatchWritesNothing",
         "A;CAT;FS;/a;;0;\n",
         {"-p", "-d", "NOPE", "-o", "out.map"},
         search_listing(""),
         no_match_banner("in.map"),
         1,
         std::nullopt},
        {"NoMatchWithChangesWritesNothing",
         "A;CAT;FS;/a;;0;\n",
         {"-p", "-d", "NOPE", "-T", "VS", "-C", "NEW", "-o", "out.map"},
         search_listing(""),
         no_match_banner("in.map"),
         1,
         std::nullopt},
        // Changed lines are written over the lines as read where they fit.
        {"ChangedLinesOfEveryEnding",
         "A.ONE;CAT;FS;/a/one/long/path;;0;\n"
         "A.TWO;CAT;FS;/a/two;;0;\r\n"
         "A.THREE;CAT;FS;/a/three;;0;trailing text\n"
         "A.FOUR;CAT;FS;/a/four;;0;",
         {"-F", "/p/%{d2}", "-G", "12", "-o", "out.map"},
         "",
         "",
         0,
         "A.ONE;CAT;FS;/p/one;;12;\n"
         "A.TWO;CAT;FS;/p/two;;12;\n"
         "A.THREE;CAT;FS;/p/three;;12;\n"
         "A.FOUR;CAT;FS;/p/four;;12;\n"},
        // Lines as read go out in runs: every ending a line can have.
        {"UnchangedLinesOfEveryEnding",
         "A.ONE;CAT;FS;/a/one;;0;\n"
         "A.TWO;CAT;FS;/a/two;;0;\r\n"
         "# a comment\n"
         "A.THREE;CAT;FS;/a/three;;0;trailing text\n"
         "A.FOUR;CAT;FS;/a/four;;0;\n"
         "\n"
         "A.FIVE;CAT;FS;/a/five;;0;X",
         {"-e", "-d", "A.FOUR", "-o", "out.map"},
         erase_listing(plain_line("A.FOUR", "CAT", "FS", "/a/four")),
         "",
         0,
         "A.ONE;CAT;FS;/a/one;;0;\n"
         "A.TWO;CAT;FS;/a/two;;0;\n"
         "A.THREE;CAT;FS;/a/three;;0;\n"
         "A.FIVE;CAT;FS;/a/five;;0;\n"},
        {"UnchangedLastLineWithoutLineEnd",
         "A.ONE;CAT;FS;/a/one;;0;\n"
         "A.TWO;CAT;FS;/a/two;;0;",
         {"-t", "FS", "-o", "out.map"},
         "",
         "",
         0,
         "A.ONE;CAT;FS;/a/one;;0;\n"
         "A.TWO;CAT;FS;/a/two;;0;\n"},
        {"ChangedLinesLongerThanRead",
         "A.ONE;CAT;FS;/a;;0;\n"
         "B.TWO;CAT;FS;/b;;0;",
         {"-F", "/a/much/longer/path/than/before/%{d*}", "-o", "out.map"},
         "",
         "",
         0,
         "A.ONE;CAT;FS;/a/much/longer/path/than/before/a/one;;0;\n"
         "B.TWO;CAT;FS;/a/much/longer/path/than/before/b/two;;0;\n"},
        {"ChangedLinesOneLongerThanRead",
         "A;C;FS;/x;;0;\n"
         "B;C;FS;/y;;0;\n"
         "C;C;FS;/z;;0;",
         {"-d", "", "-G", "12", "-o", "out.map"},
         "",
         "",
         0,
         "A;C;FS;/x;;12;\n"
         "B;C;FS;/y;;12;\n"
         "C;C;FS;/z;;12;\n"},
        {"FatalReaderErrorWritesNothing",
         "A;CAT;FS;/a;;0;\nB;CAT;FSXX;\n",
         {"-p", "-o", "out.map"},
         "",
         banner("FM0035(S) ERROR dataset type FSXX exceedes the limit of 3. Command aborted."),
         2,
         std::nullopt},
    };
    return cases;
}

class MapWriter : public ::testing::TestWithParam<map_run> {};

// The input map stays as it was, and nothing else is left in the directory:
// no temporary file.
TEST_P(MapWriter, WritesTheEntriesAndLeavesNothingElse)
{
    const map_run& c = GetParam();
    trel_case run = as_run(c);
    run.results = {{"in.map", c.map}, {"out.map", c.written}};
    run.dirs = {"sub"};
    run.listings = {{".", c.written ? std::vector<std::string>{"in.map", "out.map", "sub"}
                                    : std::vector<std::string>{"in.map", "sub"}}};
    expect_run(run);
}

INSTANTIATE_TEST_SUITE_P(Maps, MapWriter, ::testing::ValuesIn(writer_cases()), case_name());

TEST(WriterFiles, AnotherDirectoryHoldsOnlyTheMap)
{
    expect_run({.name = "sub/out.map",
                .files = {{"in.map", "A;CAT;FS;/a;;0;\n"}},
                .args = {"-i", "in.map", "-t", "FS", "-o", "sub/out.map"},
                .out = "",
                .err = "",
                .status = 0,
                .results = {{"sub/out.map", "A;CAT;FS;/a;;0;\n"}},
                .dirs = {"sub"},
                .listings = {{"sub", {"out.map"}}}});
}

// A mode as four octal digits, "0644".
std::string octal(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

// Where the map is written under a hidden name first, that file was made for
// its owner alone; the map still gets the mode that the umask gives.
TEST(WriterFiles, PermissionsFollowTheUmask)
{
    for (bool unnamed : {true, false}) {
        for (mode_t mask : {mode_t(022), mode_t(077), mode_t(0), mode_t(027)}) {
            SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
            SCOPED_TRACE("umask " + octal(mask));
            scratch_dir dir;
            dir.write("in.map", "A;CAT;FS;/a;;0;\n");
            run_options masked = unnamed ? run_options{} : failing(no_unnamed_files);
            masked.umask = mask;
            auto r = run_trel({"-i", "in.map", "-t", "FS", "-o", "out.map"}, dir.path(), masked);
            ASSERT_EQ(r.status, 0);
            struct stat st;
            ASSERT_EQ(stat(dir.file("out.map").c_str(), &st), 0);
            EXPECT_EQ(octal(st.st_mode & 07777), octal(0666 & ~mask));
            EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.map", "out.map"}));
        }
    }
}

TEST(WriterFiles, FailedWriteLeavesNothing)
{
    if (access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "no prlimit";
    std::string map;
    for (int i = 0; i < 1000; ++i)
        map += "DATA.SET" + std::to_string(i) + ";CAT;FS;/data/set" + std::to_string(i) + ";;0;\n";
    run_options limited;
    limited.wrapper = {"/usr/bin/prlimit", "--fsize=8192"};
    expect_run({.name = "file size limit of 8192 bytes",
                .files = {{"in.map", map}},
                .args = {"-i", "in.map", "-t", "FS", "-o", "out.map"},
                .out = "",
                .err = "write(): File too large\n" +
                       banner("FM0153(S) ERROR accesing output file out.map, errno=27. Command aborted."),
                .status = 2,
                .listings = {{".", {"in.map"}}},
                .options = limited});
}

TEST(WriterFiles, OutputNameAtTheLimitOfTheSystem)
{
    const std::string name(255, 'o');
    expect_run({.name = "255 characters",
                .files = {{"in.map", "A;CAT;FS;/a;;0;\n"}},
                .args = {"-i", "in.map", "-t", "FS", "-o", name},
                .out = "",
                .err = "",
                .status = 0,
                .results = {{name, "A;CAT;FS;/a;;0;\n"}},
                .listings = {{".", {"in.map", name}}}});
}

// In-process: the writer's own refusals, which a command line cannot reach
// because the output name is tested while parsing.
class WriterInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("ORVHOME", TREL_BUILD_DIR, 1);
        setenv("LANG", "C", 1);
        numbered_text(22);  // opens the catalog before anything is captured
        filemap_list.clear();
    }
    void TearDown() override
    {
        filemap_list.clear();
        h_fileinput.clear();
        h_fileoutput.clear();
    }

    // Runs the writer; returns the status it ended with, or -1.
    int write_map()
    {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = -1;
        try {
            orv_write_file_map();
        } catch (const run_end& end) {
            status = end.status;
        }
        out_flush();
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return status;
    }

    std::string out, err;
};

TEST_F(WriterInProcess, SameNameRefused)
{
    scratch_dir dir;
    h_fileinput = dir.file("same.map");
    h_fileoutput = h_fileinput;
    EXPECT_EQ(write_map(), 2);
    EXPECT_EQ(err, banner("FM0152(S) ERROR.Input Filemap name and output Filemap name cannot be same. Command "
                          "aborted."));
    EXPECT_EQ(out, help_hint);
    EXPECT_TRUE(dir.list().empty());
}

TEST_F(WriterInProcess, NameThatAppearedMeanwhileIsKept)
{
    scratch_dir dir;
    dir.write("in.map", "A;CAT;FS;/a;;0;\n");
    dir.write("out.map", "someone else's\n");
    h_fileinput = dir.file("in.map");
    h_fileoutput = dir.file("out.map");
    orv_load_file_map();
    EXPECT_EQ(write_map(), 2);
    EXPECT_EQ(err, banner("FM0154(S) ERROR.Filemap name specified with -o option already exists. Specify unique "
                          "output filemap name with -o option. Command aborted."));
    EXPECT_EQ(out, help_hint);
    EXPECT_EQ(dir.read("out.map"), "someone else's\n");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.map", "out.map"}));
}

TEST_F(WriterInProcess, ChangedFieldsComeOutWithTheirNewValues)
{
    scratch_dir dir;
    dir.write("in.map", "A.B;CAT;FS;/a/b;;0;tail\r\nC.D;CAT;FS;/c/d;;0;\n");
    h_fileinput = dir.file("in.map");
    h_fileoutput = dir.file("out.map");
    orv_load_file_map();
    ASSERT_EQ(filemap_list.size(), 2u);
    filemap_list[0].set(FIELD_TYPE, "VS");
    filemap_list[0].set(FIELD_PATHNAME, "/new/path");
    filemap_list[1].deleted = 1;
    EXPECT_EQ(write_map(), -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(dir.read("out.map"), "A.B;CAT;VS;/new/path;;0;\n");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.map", "out.map"}));
}

}  // namespace
