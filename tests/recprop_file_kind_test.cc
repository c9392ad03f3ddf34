// A record-property file is written only as a plain file of its own in the
// -R directory: links, pipes, devices, directories and the input map are
// refused before anything is written, and are left as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "run_trel.h"

namespace {

const std::string prop_map =
    "PROD.A;CAT;FS;/d/a;;0;\n"
    "PROD.B;CAT;FS;/d/b;;0;\n";
const std::string victim = "only the caller may write this\n";

std::string refused(const std::string& description, int err)
{
    return "fopen(): " + description + "\n" +
           banner("FM0127(S) ERROR opening file R/F200.trel to write record property, for the dataset PROD.A, errno=" +
                  std::to_string(err) + ". Command aborted.");
}

struct file_kind_case {
    const char* name;
    std::string input;  // the -i name
    std::function<void(const scratch_dir&)> plant;
    std::string err;
    std::vector<std::string> left;  // the scratch directory afterwards
    std::string untouched;          // a file that must still hold its text
    std::string untouched_text;
};

TEST(RecordPropertyFileKind, RefusedBeforeAnythingIsWritten)
{
    const std::vector<file_kind_case> cases = {
        {"hard link to the input map", "in.map",
         [](const scratch_dir& d) { ASSERT_EQ(link(d.file("in.map").c_str(), d.file("R/F200.trel").c_str()), 0); },
         refused("Device or resource busy", EBUSY), {"R", "in.map", "r.tab"}, "in.map", prop_map},
        {"the input map by its own name", "R/F200.trel",
         [](const scratch_dir& d) { ASSERT_EQ(rename(d.file("in.map").c_str(), d.file("R/F200.trel").c_str()), 0); },
         refused("Device or resource busy", EBUSY), {"R", "r.tab"}, "R/F200.trel", prop_map},
        {"symbolic link to the input map", "in.map",
         [](const scratch_dir& d) { ASSERT_EQ(symlink("../in.map", d.file("R/F200.trel").c_str()), 0); },
         refused("Too many levels of symbolic links", ELOOP), {"R", "in.map", "r.tab"}, "in.map", prop_map},
        {"symbolic link to another file", "in.map",
         [](const scratch_dir& d) {
             d.write("victim", victim);
             ASSERT_EQ(symlink("../victim", d.file("R/F200.trel").c_str()), 0);
         },
         refused("Too many levels of symbolic links", ELOOP), {"R", "in.map", "r.tab", "victim"}, "victim", victim},
        {"symbolic link to no file", "in.map",
         [](const scratch_dir& d) { ASSERT_EQ(symlink("../planted", d.file("R/F200.trel").c_str()), 0); },
         refused("Too many levels of symbolic links", ELOOP), {"R", "in.map", "r.tab"}, "", ""},
        {"hard link to another file", "in.map",
         [](const scratch_dir& d) {
             d.write("victim", victim);
             ASSERT_EQ(link(d.file("victim").c_str(), d.file("R/F200.trel").c_str()), 0);
         },
         refused("Too many links", EMLINK), {"R", "in.map", "r.tab", "victim"}, "victim", victim},
        {"pipe that no one reads", "in.map",
         [](const scratch_dir& d) { ASSERT_EQ(mkfifo(d.file("R/F200.trel").c_str(), 0666), 0); },
         refused("No such device or address", ENXIO), {"R", "in.map", "r.tab"}, "", ""},
        {"directory", "in.map",
         [](const scratch_dir& d) { ASSERT_EQ(mkdir(d.file("R/F200.trel").c_str(), 0777), 0); },
         refused("Is a directory", EISDIR), {"R", "in.map", "r.tab"}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("in.map", prop_map);
        dir.write("r.tab", "PROD.A F 200\n");
        ASSERT_EQ(mkdir(dir.file("R").c_str(), 0777), 0);
        c.plant(dir);
        // A run that waited on the pipe would be ended by the timeout.
        run_options options;
        options.wrapper = {"/usr/bin/timeout", "20"};
        auto r = run_trel({"-i", c.input, "-r", "r.tab", "-R", "R", "-o", "out.map"}, dir.path(), options);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir.list(), c.left);
        if (!c.untouched.empty()) {
            EXPECT_EQ(dir.read(c.untouched), c.untouched_text);
        }
    }
}

// A pipe with a reader takes writes, but is no property file either.
TEST(RecordPropertyFileKind, PipeWithAReaderGetsNothing)
{
    scratch_dir dir;
    dir.write("in.map", prop_map);
    dir.write("r.tab", "PROD.A F 200\n");
    ASSERT_EQ(mkdir(dir.file("R").c_str(), 0777), 0);
    ASSERT_EQ(mkfifo(dir.file("R/F200.trel").c_str(), 0666), 0);
    int reader = open(dir.file("R/F200.trel").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    run_options options;
    options.wrapper = {"/usr/bin/timeout", "20"};
    auto r = run_trel({"-i", "in.map", "-r", "r.tab", "-R", "R", "-o", "out.map"}, dir.path(), options);
    char buffer[64];
    const ssize_t got = read(reader, buffer, sizeof buffer);
    close(reader);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, refused("Invalid argument", EINVAL));
    EXPECT_EQ(got, 0);  // the writer has come and gone without a byte
    EXPECT_FALSE(dir.exists("out.map"));
}

// The directories along -R are the caller's choice, links among them too;
// a plain file of its own is written over as before.
TEST(RecordPropertyFileKind, LinkedDirectoryAndPlainFileAreUsed)
{
    scratch_dir dir;
    dir.write("in.map", prop_map);
    dir.write("r.tab", "PROD.A F 200\nPROD.B F 200\n");
    ASSERT_EQ(mkdir(dir.file("R").c_str(), 0777), 0);
    ASSERT_EQ(symlink("R", dir.file("L").c_str()), 0);
    dir.write("R/F200.trel", "a longer line than the one it gets\n");
    auto r = run_trel({"-i", "in.map", "-r", "r.tab", "-R", "L", "-o", "out.map"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("R/F200.trel"), "record 200\n");
    EXPECT_EQ(dir.read("out.map"), "PROD.A;CAT;FS;/d/a;L/F200.trel;0;\nPROD.B;CAT;FS;/d/b;L/F200.trel;0;\n");
    EXPECT_EQ(dir.read("in.map"), prop_map);
}

}  // namespace
