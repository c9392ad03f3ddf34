// What is on the disk when: the output map and the record-property files
// take their names only once written and synced, and the names themselves
// are synced even in a directory the run may not read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "run_trel.h"

namespace {

const std::string three_map =
    "PROD.A;CAT;FS;/d/a;;0;\n"
    "PROD.B;CAT;FS;/d/b;;0;\n"
    "PROD.C;CAT;FS;/d/c;;0;\n";

struct unreadable_case {
    const char* name;
    std::vector<std::string> args;
    std::string failed;  // the message of a failed sync
    std::string map = "";  // the output map, if any
};

// The directory D may be written and searched but not read: its own sync
// cannot be had, and the file system's sync stands in for it.
void expect_synced_through_the_file_system(const std::vector<unreadable_case>& cases)
{
    const auto user = as_ordinary_user();
    if (!user)
        GTEST_SKIP() << "no setpriv to run as an ordinary user";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool fails : {false, true}) {
            scratch_dir dir;
            dir.write("in.map", three_map);
            dir.write("r.tab", "PROD.A F 80\nPROD.B F 80\nPROD.C V 90\n");
            ASSERT_EQ(mkdir(dir.file("D").c_str(), 0700), 0);
            give_to_ordinary_user(dir);
            ASSERT_EQ(chmod(dir.file("D").c_str(), 0300), 0);
            run_options options = failing(fails ? "syncfs:EIO" : "syncfs:stop");
            options.wrapper = *user;
            trel_process run(c.args, dir.path(), options);
            if (!fails) {
                ASSERT_TRUE(run.wait_stopped()) << "the names are not synced";
                run.signal(SIGCONT);
            }
            const trel_result r = run.wait();
            ASSERT_EQ(chmod(dir.file("D").c_str(), 0700), 0);
            EXPECT_EQ(r.err, fails ? c.failed : "");
            EXPECT_EQ(r.status, fails ? 2 : 0);
            if (!c.map.empty()) {
                EXPECT_EQ(dir.exists(c.map), !fails);
            }
        }
    }
}

TEST(Durability, MapNameSyncedInAnUnreadableDirectory)
{
    expect_synced_through_the_file_system(
        {{"the output map in D",
          {"-i", "in.map", "-d", "PROD", "-T", "VS", "-o", "D/out.map"},
          "fsync(): Input/output error\n" +
              banner("FM0153(S) ERROR accesing output file D/out.map, errno=5. Command aborted."),
          "D/out.map"}});
}

TEST(RecordPropertyDurability, PropertyFileNamesSyncedInAnUnreadableDirectory)
{
    const std::string failed =
        "fsync(): Input/output error\n" +
        banner("FM0127(S) ERROR opening file D/F80.trel to write record property, for the dataset PROD.A, "
               "errno=5. Command aborted.");
    expect_synced_through_the_file_system(
        {{"the property files in D, with the output map", {"-i", "in.map", "-r", "r.tab", "-R", "D", "-o", "out.map"},
          failed, "out.map"},
         {"the property files in D, without one", {"-i", "in.map", "-r", "r.tab", "-R", "D"}, failed}});
}

}  // namespace

namespace {

// F80.trel and V90.trel were there before the run, F70.trel was not.
const std::string old_f80 = "old 80\n";
const std::string old_v90 = "old 90\n";

void put_old_property_files(const scratch_dir& dir)
{
    dir.write("in.map", three_map);
    dir.write("r.tab", "PROD.A F 80\nPROD.B V 90\nPROD.C F 70\n");
    EXPECT_EQ(mkdir(dir.file("R").c_str(), 0755), 0);
    dir.write("R/F80.trel", old_f80);
    dir.write("R/V90.trel", old_v90);
}

void expect_old_property_files(const scratch_dir& dir)
{
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"R", "in.map", "r.tab"}));
    EXPECT_EQ(names_in(dir.file("R")), (std::vector<std::string>{"F80.trel", "V90.trel"}));
    EXPECT_EQ(dir.read("R/F80.trel"), old_f80);
    EXPECT_EQ(dir.read("R/V90.trel"), old_v90);
}

const std::vector<std::string> with_map = {"-i", "in.map", "-r", "r.tab", "-R", "R", "-o", "out.map"};
const std::vector<std::string> without_map = {"-i", "in.map", "-r", "r.tab", "-R", "R"};

// A run that fails keeps every property file that was there as it was, and
// leaves no new one and no temporary file.
TEST(RecordPropertyDurability, FailedRunKeepsTheOldFiles)
{
    struct failed_case {
        const char* name;
        std::vector<std::string> args;
        std::string rules;
        std::string err;
    };
    const std::string v90_full =
        "fwrite(): No space left on device\n" +
        banner("FM0127(S) ERROR opening file R/V90.trel to write record property, for the dataset PROD.B, "
               "errno=28. Command aborted.");
    const std::string v90_sync =
        "fsync(): Input/output error\n" +
        banner("FM0127(S) ERROR opening file R/V90.trel to write record property, for the dataset PROD.B, "
               "errno=5. Command aborted.");
    const std::vector<failed_case> cases = {
        {"the second file's disk full", with_map, "write:ENOSPC:path=V90", v90_full},
        {"the second file's disk full, no output map", without_map, "write:ENOSPC:path=V90", v90_full},
        {"the second file's sync failed", with_map, "fsync:EIO:path=V90", v90_sync},
        {"the map's disk full", with_map, "write:ENOSPC:tmpfile",
         "write(): No space left on device\n" +
             banner("FM0153(S) ERROR accesing output file out.map, errno=28. Command aborted.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        put_old_property_files(dir);
        const trel_result r = run_trel(c.args, dir.path(), failing(c.rules));
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 2);
        expect_old_property_files(dir);
    }
}

// So does a run that a signal ends, wherever it is.
TEST(RecordPropertyDurability, InterruptedRunKeepsTheOldFiles)
{
    const std::vector<std::pair<const char*, std::string>> stops = {
        {"while the second file is written", "write:stop:path=V90"},
        {"while the files are synced", "fsync:stop:path=F70"},
        {"while the map is written", "write:stop:tmpfile"},
    };
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        scratch_dir dir;
        put_old_property_files(dir);
        trel_process run(with_map, dir.path(), failing(stop));
        ASSERT_TRUE(run.wait_stopped());
        run.signal(SIGTERM);
        run.signal(SIGCONT);
        const trel_result r = run.wait();
        EXPECT_EQ(r.status, 128 + SIGTERM);
        expect_old_property_files(dir);
    }
}

// A file written anew keeps the permissions of the one it replaces.
TEST(RecordPropertyDurability, ReplacedFileKeepsItsMode)
{
    scratch_dir dir;
    put_old_property_files(dir);
    ASSERT_EQ(chmod(dir.file("R/F80.trel").c_str(), 0640), 0);
    const trel_result r = run_trel(with_map, dir.path());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("R/F80.trel"), "record 80\n");
    EXPECT_EQ(dir.read("R/F70.trel"), "record 70\n");
    struct stat st;
    ASSERT_EQ(stat(dir.file("R/F80.trel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(names_in(dir.file("R")), (std::vector<std::string>{"F70.trel", "F80.trel", "V90.trel"}));
}

}  // namespace

namespace {

// A file that the run may write but not replace, in a directory it may not
// write, is written in place, as it stands.
TEST(RecordPropertyDurability, FileInADirectoryTheRunMayNotWriteIsWrittenInPlace)
{
    const auto user = as_ordinary_user();
    if (!user)
        GTEST_SKIP() << "no setpriv to run as an ordinary user";
    scratch_dir dir;
    put_old_property_files(dir);
    dir.write("r.tab", "PROD.A F 80\nPROD.B V 90\nPROD.C F 80\n");
    ASSERT_EQ(chmod(dir.file("R/F80.trel").c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.file("R/V90.trel").c_str(), 0666), 0);
    give_to_ordinary_user(dir);
    ASSERT_EQ(lchown(dir.file("R/F80.trel").c_str(), 0, 0), geteuid() == 0 ? 0 : -1);
    struct stat before;
    ASSERT_EQ(stat(dir.file("R/F80.trel").c_str(), &before), 0);
    ASSERT_EQ(chmod(dir.file("R").c_str(), 0555), 0);
    run_options options;
    options.wrapper = *user;
    const trel_result r = run_trel(with_map, dir.path(), options);
    ASSERT_EQ(chmod(dir.file("R").c_str(), 0755), 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("R/F80.trel"), "record 80\n");
    EXPECT_EQ(dir.read("R/V90.trel"), "recordv 90\n");
    struct stat after;
    ASSERT_EQ(stat(dir.file("R/F80.trel").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(names_in(dir.file("R")), (std::vector<std::string>{"F80.trel", "V90.trel"}));
}

}  // namespace
