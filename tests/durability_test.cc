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
