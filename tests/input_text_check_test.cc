// A change to the map's text that its size, times and inode do not show
// (a write through a shared mapping to a page already dirty, a rewrite
// within the same second where times count whole seconds) ends the run
// before its result stands: the sum of the text as it was parsed is taken
// again before the output map is linked and before a run without one ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "run_trel.h"

namespace {

// Large enough to be mapped rather than read.
std::string large_map()
{
    std::string map;
    char line[64];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(line, sizeof line, "DS%07d;CAT;FS;/d/ds%07d;;0;\n", i, i);
        map += line;
    }
    return map;
}

const std::string input_changed =
    "mmap(): input file changed while it was read\n" +
    banner("FM0023(S) ERROR accessing input file in.map, errno=5. Command aborted.");

struct change_case {
    const char* name;
    std::vector<std::string> args;
    std::string stop;  // where the run is held while the map changes
    const char* threads = nullptr;  // TREL_THREADS, when given
};

const std::vector<change_case> change_cases = {
    {"while the output map is written", {"-i", "in.map", "-g", "0", "-o", "new.map"},
     "write:stop:tmpfile:after=1:times=1"},
    {"while the listing is written, without an output map", {"-i", "in.map", "-p", "-d", "DS"},
     "write:stop:fd=1:after=1:times=1"},
    // In pieces large enough that the change gives back the map's pages
    // it is done with, which are then read from the file.
    {"while a change is written", {"-i", "in.map", "-F", "/n/%{d*}", "-o", "new.map"},
     "write:stop:tmpfile:after=1:times=1", "2"},
};

run_options held(const change_case& c)
{
    run_options options = failing(c.stop);
    if (c.threads != nullptr)
        options.env["TREL_THREADS"] = c.threads;
    return options;
}

// The catalog of the last line, which the run has not put out yet.
std::size_t changed_byte(const std::string& map)
{
    return map.rfind(";CAT;") + 2;
}

TEST(InputTextCheck, ChangeThroughASharedMappingEndsTheRun)
{
    if (wrapped_run())
        GTEST_SKIP() << "the wrapper writes too";
    const std::string map = large_map();
    const std::size_t at = changed_byte(map);
    for (const auto& c : change_cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("in.map", map);
        const int fd = open(dir.file("in.map").c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        void* shared = mmap(nullptr, map.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        ASSERT_NE(shared, MAP_FAILED);
        char* text = static_cast<char*>(shared);
        // Dirtied before the run looks at the file: the next write to the
        // page changes no time.
        text[at] = map[at];
        trel_process run(c.args, dir.path(), held(c));
        ASSERT_TRUE(run.wait_stopped());
        text[at] = 'B';
        run.signal(SIGCONT);
        const trel_result r = run.wait();
        munmap(shared, map.size());
        EXPECT_EQ(r.err, input_changed);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
    }
}

// A small file system of its own whose times count whole seconds, mounted
// in the scratch directory for as long as the object lives.
class whole_second_file_system {
public:
    explicit whole_second_file_system(const scratch_dir& dir) : mount_(dir.file("fs"))
    {
        const std::string image = dir.file("fs.img");
        if (geteuid() != 0 || access("/usr/sbin/mkfs.ext4", X_OK) != 0)
            return;
        if (mkdir(mount_.c_str(), 0755) != 0 || truncate_to(image, 32 << 20) != 0)
            return;
        const std::string make = "/usr/sbin/mkfs.ext4 -q -F -I 128 " + image + " >/dev/null 2>&1";
        const std::string attach = "/usr/bin/mount -o loop " + image + " " + mount_ + " >/dev/null 2>&1";
        mounted_ = std::system(make.c_str()) == 0 && std::system(attach.c_str()) == 0;
    }
    ~whole_second_file_system()
    {
        if (mounted_)
            umount2(mount_.c_str(), MNT_DETACH);
    }
    whole_second_file_system(const whole_second_file_system&) = delete;
    whole_second_file_system& operator=(const whole_second_file_system&) = delete;

    bool mounted() const { return mounted_; }

private:
    static int truncate_to(const std::string& name, off_t size)
    {
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0600);
        if (fd < 0)
            return -1;
        const int result = ftruncate(fd, size);
        close(fd);
        return result;
    }

    std::string mount_;
    bool mounted_ = false;
};

// The map is written and the run started early in a second, so that the
// change below most likely falls in the second the run saw.
void wait_for_a_new_second()
{
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    // A little into it: file times come from a clock that lags a tick.
    std::this_thread::sleep_for(seconds(1) - (now - duration_cast<seconds>(now)) + milliseconds(50));
}

TEST(InputTextCheck, SameSecondRewriteOnWholeSecondTimesEndsTheRun)
{
    if (wrapped_run())
        GTEST_SKIP() << "the wrapper writes too";
    scratch_dir dir;
    const whole_second_file_system fs(dir);
    if (!fs.mounted())
        GTEST_SKIP() << "no file system of whole-second times can be made here (it takes the superuser, "
                        "mkfs.ext4 and a loop device)";
    const std::string map = large_map();
    const std::size_t at = changed_byte(map);
    for (const auto& c : change_cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"fs/in.map", "fs/new.map"})
            unlink(dir.file(name).c_str());
        wait_for_a_new_second();
        dir.write("fs/in.map", map);
        trel_process run(c.args, dir.file("fs"), held(c));
        ASSERT_TRUE(run.wait_stopped());
        // As a program that updates the file in place would.
        const int fd = open(dir.file("fs/in.map").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "B", 1, static_cast<off_t>(at)), 1);
        close(fd);
        run.signal(SIGCONT);
        const trel_result r = run.wait();
        EXPECT_EQ(r.err, input_changed);
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(dir.exists("fs/new.map"));
    }
}

}  // namespace

namespace {

// A map that holds still is never taken for changed: the sums cover the
// text the reader parsed, which begins behind a byte-order mark, and the
// pages a change gave back read again as they were.
TEST(InputTextCheck, MappedMapThatHoldsStillIsNotTakenForChanged)
{
    const std::string map = large_map();
    const std::string renamed = each_line(map, [](const std::string& line) {
        const std::string name = line.substr(0, line.find(';'));
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name + ";CAT;FS;/n/" + lower + ";;0;\n";
    });
    run_options two_threads;
    two_threads.env["TREL_THREADS"] = "2";
    expect_run({.name = "mapped, with a mark",
                .files = {{"in.map", "\xEF\xBB\xBF" + map}},
                .args = {"-i", "in.map", "-g", "0", "-o", "new.map"},
                .results = {{"new.map", map}}});
    expect_run({.name = "changed in pieces that give their pages back",
                .files = {{"in.map", map}},
                .args = {"-i", "in.map", "-F", "/n/%{d*}", "-o", "new.map"},
                .results = {{"new.map", renamed}},
                .options = two_threads});
}

}  // namespace
