// A record-property file is written only as a plain file of its own in the
// -R directory: links, pipes, devices, directories and the input map are
// refused before anything is written, and are left as they were.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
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

const std::vector<std::pair<std::string, std::string>> map_and_table = {{"in.map", prop_map},
                                                                        {"r.tab", "PROD.A F 200\n"}};

// A run that waited on a pipe would be ended by the timeout.
run_options timed()
{
    run_options options;
    options.wrapper = {"/usr/bin/timeout", "20"};
    return options;
}

// A run with the case's input map that must be refused at R/F200.trel.
trel_case refused_case(const std::string& name, const std::string& input, const std::string& err)
{
    return {.name = name,
            .files = map_and_table,
            .args = {"-i", input, "-r", "r.tab", "-R", "R", "-o", "out.map"},
            .err = err,
            .status = 2,
            .dirs = {"R"},
            .options = timed()};
}

TEST(RecordPropertyFileKind, RefusedBeforeAnythingIsWritten)
{
    const std::string busy = refused("Device or resource busy", EBUSY);
    const std::string link_loop = refused("Too many levels of symbolic links", ELOOP);
    std::vector<trel_case> cases;
    {
        trel_case c = refused_case("hard link to the input map", "in.map", busy);
        c.prepare = [](const scratch_dir& d) {
            ASSERT_EQ(link(d.file("in.map").c_str(), d.file("R/F200.trel").c_str()), 0);
        };
        c.results = {{"in.map", prop_map}};
        c.listings = {{".", {"R", "in.map", "r.tab"}}};
        cases.push_back(c);
    }
    {
        trel_case c = refused_case("the input map by its own name", "R/F200.trel", busy);
        c.files = {{"R/F200.trel", prop_map}, {"r.tab", "PROD.A F 200\n"}};
        c.results = {{"R/F200.trel", prop_map}};
        c.listings = {{".", {"R", "r.tab"}}};
        cases.push_back(c);
    }
    {
        trel_case c = refused_case("symbolic link to the input map", "in.map", link_loop);
        c.links = {{"R/F200.trel", "../in.map"}};
        c.results = {{"in.map", prop_map}};
        c.listings = {{".", {"R", "in.map", "r.tab"}}};
        cases.push_back(c);
    }
    {
        trel_case c = refused_case("symbolic link to another file", "in.map", link_loop);
        c.files.push_back({"victim", victim});
        c.links = {{"R/F200.trel", "../victim"}};
        c.results = {{"victim", victim}};
        c.listings = {{".", {"R", "in.map", "r.tab", "victim"}}};
        cases.push_back(c);
    }
    {
        trel_case c = refused_case("symbolic link to no file", "in.map", link_loop);
        c.links = {{"R/F200.trel", "../planted"}};
        c.listings = {{".", {"R", "in.map", "r.tab"}}};
        cases.push_back(c);
    }
    {
        trel_case c = refused_case("hard link to another file", "in.map", refused("Too many links", EMLINK));
        c.files.push_back({"victim", victim});
        c.prepare = [](const scratch_dir& d) {
            ASSERT_EQ(link(d.file("victim").c_str(), d.file("R/F200.trel").c_str()), 0);
        };
        c.results = {{"victim", victim}};
        c.listings = {{".", {"R", "in.map", "r.tab", "victim"}}};
        cases.push_back(c);
    }
    {
        trel_case c = refused_case("pipe that no one reads", "in.map", refused("No such device or address", ENXIO));
        c.prepare = [](const scratch_dir& d) { ASSERT_EQ(mkfifo(d.file("R/F200.trel").c_str(), 0666), 0); };
        c.listings = {{".", {"R", "in.map", "r.tab"}}};
        cases.push_back(c);
    }
    {
        trel_case c = refused_case("directory", "in.map", refused("Is a directory", EISDIR));
        c.dirs = {"R", "R/F200.trel"};
        c.listings = {{".", {"R", "in.map", "r.tab"}}};
        cases.push_back(c);
    }
    for (const auto& c : cases)
        expect_run(c);
}

// A pipe with a reader takes writes, but is no property file either.
TEST(RecordPropertyFileKind, PipeWithAReaderGetsNothing)
{
    int reader = -1;
    trel_case c = refused_case("pipe with a reader", "in.map", refused("Invalid argument", EINVAL));
    c.prepare = [&reader](const scratch_dir& d) {
        ASSERT_EQ(mkfifo(d.file("R/F200.trel").c_str(), 0666), 0);
        reader = open(d.file("R/F200.trel").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
    };
    c.results = {{"out.map", std::nullopt}};
    expect_run(c);
    ASSERT_GE(reader, 0);
    char buffer[64];
    const ssize_t got = read(reader, buffer, sizeof buffer);
    close(reader);
    EXPECT_EQ(got, 0);  // the writer has come and gone without a byte
}

// The directories along -R are the caller's choice, links among them too;
// a plain file of its own is written over as before.
TEST(RecordPropertyFileKind, LinkedDirectoryAndPlainFileAreUsed)
{
    expect_run({.name = "R/F200.trel by the link L",
                .files = {{"in.map", prop_map},
                          {"r.tab", "PROD.A F 200\nPROD.B F 200\n"},
                          {"R/F200.trel", "a longer line than the one it gets\n"}},
                .args = {"-i", "in.map", "-r", "r.tab", "-R", "L", "-o", "out.map"},
                .results = {{"R/F200.trel", "record 200\n"},
                            {"out.map", "PROD.A;CAT;FS;/d/a;L/F200.trel;0;\nPROD.B;CAT;FS;/d/b;L/F200.trel;0;\n"},
                            {"in.map", prop_map}},
                .dirs = {"R"},
                .links = {{"L", "R"}}});
}

}  // namespace

namespace {

const uid_t planter = ordinary_uid - 1;

// A shared directory S, sticky and writable by all, that the superuser
// owns, with a name in it that `owner` made; the run is the ordinary
// user's. Skipped where the tests cannot plant files as another user.
struct planted_case {
    const char* name;
    uid_t owner;
    bool link;  // the name is -R itself, a link to the directory T; else F200.trel
    std::string err;
    int status;
};

TEST(RecordPropertyFileKind, PlantedInASharedDirectoryByAnotherUser)
{
    const auto user = as_ordinary_user();
    if (geteuid() != 0 || !user)
        GTEST_SKIP() << "planting files as another user takes the superuser and setpriv";
    const std::string denied =
        "fopen(): Permission denied\n" +
        banner("FM0127(S) ERROR opening file S/F200.trel to write record property, for the dataset PROD.A, "
               "errno=13. Command aborted.");
    const std::string denied_by_link =
        "fopen(): Permission denied\n" +
        banner("FM0127(S) ERROR opening file S/L/F200.trel to write record property, for the dataset PROD.A, "
               "errno=13. Command aborted.");
    const std::vector<planted_case> cases = {
        {"a file of another user", planter, false, denied, 2},
        {"a file of the directory's owner", 0, false, "", 0},
        {"a file of the run's user", ordinary_uid, false, "", 0},
        {"-R a link of another user", planter, true, denied_by_link, 2},
        {"-R a link of the directory's owner", 0, true, "", 0},
        {"-R a link of the run's user", ordinary_uid, true, "", 0},
    };
    const std::string table = "PROD.A F 200\nPROD.B F 200\nPROD.C V 90\n";
    const std::string map = prop_map + "PROD.C;CAT;FS;/d/c;;0;\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("in.map", map);
        dir.write("r.tab", table);
        ASSERT_EQ(mkdir(dir.file("T").c_str(), 0700), 0);
        give_to_ordinary_user(dir);
        ASSERT_EQ(mkdir(dir.file("S").c_str(), 0700), 0);
        ASSERT_EQ(chmod(dir.file("S").c_str(), 01777), 0);
        const std::string planted = dir.file(c.link ? "S/L" : "S/F200.trel");
        if (c.link) {
            ASSERT_EQ(symlink("../T", planted.c_str()), 0);
        } else {
            dir.write("S/F200.trel", victim);
            ASSERT_EQ(chmod(planted.c_str(), 0666), 0);
        }
        ASSERT_EQ(lchown(planted.c_str(), c.owner, c.owner), 0);
        const std::string props = c.link ? "S/L" : "S";
        run_options options;
        options.wrapper = *user;
        const trel_result r = run_trel({"-i", "in.map", "-r", "r.tab", "-R", props, "-o", "out.map"}, dir.path(),
                                       options);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(dir.exists("out.map"), c.status == 0);
        const std::string written = c.link ? "T/F200.trel" : "S/F200.trel";
        if (c.status == 0) {
            EXPECT_EQ(dir.read(written), "record 200\n");
        } else if (c.link) {
            EXPECT_EQ(dir.list(), (std::vector<std::string>{"S", "T", "in.map", "r.tab"}));
            EXPECT_FALSE(dir.exists("T/F200.trel"));
        } else {
            EXPECT_EQ(dir.read(written), victim);
        }
    }
}

}  // namespace
