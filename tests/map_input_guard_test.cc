// A map that changes while the run has it ends the run with status 2 and
// no output map, whether it is mapped or read, cut short or written over.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "large_map.h"
#include "run_trel.h"

namespace {

std::string input_changed(const char* label)
{
    return std::string(label) + ": input file changed while it was read\n" +
           banner("FM0023(S) ERROR accessing input file in.map, errno=5. Command aborted.");
}

// A map of at least `bytes` bytes in lines of one length.
std::string map_of_size(std::size_t bytes)
{
    std::string map;
    for (int i = 0; map.size() < bytes; ++i) {
        const std::string n = std::to_string(1000000 + i);
        map += "DS" + n + ";CAT;FS;/d/f" + n + ";;0;\n";
    }
    return map;
}

// Runs trel on `map` as in.map until the stop, lets `change` change the
// file, and expects the run to end on the changed input.
template <class Change>
void expect_changed_input(const std::string& map, const char* label, const std::string& stop, Change change)
{
    scratch_dir dir;
    dir.write("in.map", map);
    trel_process run({"-i", "in.map", "-g", "0", "-o", "new.map"}, dir.path(), failing(stop));
    ASSERT_TRUE(run.wait_stopped());
    change(dir.file("in.map"));
    run.signal(SIGCONT);
    const trel_result r = run.wait();
    EXPECT_EQ(r.err, input_changed(label));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
}

// Only the last page of a mapped map lost: its text reads as the end, and
// the run still sees that the map changed.
TEST(MapInputGuard, MappedMapCutToTheLastPageBoundary)
{
    if (wrapped_run())
        GTEST_SKIP() << "the wrapper writes too";
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::string map = map_of_size(std::size_t(3) << 20);
    if (map.size() % page == 0)
        map += "X;CAT;FS;/x;;0;\n";
    ASSERT_NE(map.size() % page, 0u);
    expect_changed_input(map, "mmap()", "write:stop:tmpfile:after=1:times=1", [&](const std::string& path) {
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(map.size() / page * page)), 0);
    });
}

// The change time of a file, which no one can set back.
struct timespec changed_at(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_ctim;
}

bool before(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// Written over at the same size and given its old modification time back,
// as `touch -m -d @OLD` would: only the change time tells.
TEST(MapInputGuard, SameSizeRewriteWithTheOldModificationTime)
{
    if (wrapped_run())
        GTEST_SKIP() << "the wrapper writes too";
    const std::string map = map_of_size(std::size_t(3) << 20);
    std::string other = map;
    for (std::size_t at = other.find(";CAT;"); at != std::string::npos; at = other.find(";CAT;", at + 1))
        other[at + 2] = ';';
    expect_changed_input(map, "mmap()", "write:stop:tmpfile:after=1:times=1", [&](const std::string& path) {
        struct stat old;
        ASSERT_EQ(stat(path.c_str(), &old), 0);
        // The file system's clock moves on coarsely: the rewrite must fall
        // on a later tick than the map's making for its time to differ.
        const std::string tick = path + ".tick";
        for (bool later = false; !later;) {
            close(open(tick.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
            later = before(old.st_ctim, changed_at(tick));
            unlink(tick.c_str());
        }
        const int fd = open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
        close(fd);
        const struct timespec times[2] = {old.st_atim, old.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    });
}

// A map under the size that is mapped is read into storage; one that
// changes meanwhile is not taken.
TEST(MapInputGuard, ReadMapChangedWhileRead)
{
    if (wrapped_run())
        GTEST_SKIP() << "the wrapper reads too";
    const std::string map = map_of_size(200000);
    expect_changed_input(map, "read()", "read:stop:path=in.map:times=1", [](const std::string& path) {
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        const std::string more = "DSMORE;CAT;FS;/d/more;;0;\n";
        ASSERT_EQ(write(fd, more.data(), more.size()), static_cast<ssize_t>(more.size()));
        close(fd);
    });
}

// A map cut short while the run has it mapped ends the run, with no output
// map, however far the run had got.
TEST(MapInputGuard, MapCutShortWhileReadEndsTheRun)
{
    if (wrapped_run())
        GTEST_SKIP() << "the wrapper writes too";
    const std::string map = make_map({"plain", {}, -1});
    struct cut_case {
        const char* name;
        std::vector<std::string> args;
        std::string stop;  // the stop of the run, at which the map is cut
        std::size_t keep;  // bytes of the map left
        std::string table = "";  // written as t.tab, when given
    };
    std::string gdg;
    for (int i = 5; i < map_lines; i += 11)
        gdg += "DS" + std::string(7 - std::to_string(i).size(), '0') + std::to_string(i) + " 7\n";
    const std::vector<cut_case> cases = {
        {"while the output is written", {"-i", "in.map", "-g", "0", "-o", "new.map"},
         "write:stop:tmpfile:after=1:times=1", line_length * 1000},
        {"to nothing, while the output is written", {"-i", "in.map", "-g", "0", "-o", "new.map"},
         "write:stop:tmpfile:after=1:times=1", 0},
        {"while the listing is written", {"-i", "in.map", "-p", "-d", "DS"}, "write:stop:fd=1:after=1:times=1",
         line_length * 3000},
        {"while a change writes its lines as it makes them", {"-i", "in.map", "-F", "/n/%{d*}", "-o", "new.map"},
         "write:stop:tmpfile:after=1:times=1", line_length * 1000},
        {"while an update writes its lines as it makes them", {"-i", "in.map", "-N", "t.tab", "-o", "new.map"},
         "write:stop:tmpfile:after=1:times=1", line_length * 1000, gdg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("in.map", map);
        std::vector<std::string> files = {"in.map"};
        if (!c.table.empty()) {
            dir.write("t.tab", c.table);
            files.push_back("t.tab");
        }
        trel_process run(c.args, dir.path(), failing(c.stop));
        ASSERT_TRUE(run.wait_stopped());
        ASSERT_EQ(truncate(dir.file("in.map").c_str(), static_cast<off_t>(c.keep)), 0);
        run.signal(SIGCONT);
        auto r = run.wait();
        EXPECT_EQ(r.err, input_changed("mmap()"));
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(dir.list(), files);
    }
}

// A map written over in place, at the same size, while the run has it:
// the run gives the result of the map as it was, or ends without one; it
// never mixes the old text with the new.
TEST(MapInputGuard, MapWrittenOverWhileReadGivesTheOldResultOrNone)
{
    if (wrapped_run())
        GTEST_SKIP() << "the wrapper writes too";
    const std::string map = make_map({"plain", {}, -1});
    std::string other = map;
    for (std::size_t at = other.find(";CAT;"); at != std::string::npos; at = other.find(";CAT;", at + 1))
        other[at + 2] = ';';
    struct over_case {
        const char* name;
        std::vector<std::string> args;
        std::string stop;
    };
    const std::vector<over_case> cases = {
        {"while the output is written", {"-i", "in.map", "-g", "0", "-o", "new.map"},
         "write:stop:tmpfile:after=1:times=1"},
        {"while the listing is written", {"-i", "in.map", "-p", "-d", "DS"}, "write:stop:fd=1:after=1:times=1"},
        {"while the lists are written", {"-i", "in.map", "-K", "-x", "-y"}, "write:stop:fd=1:after=1:times=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("in.map", map);
        const auto as_it_was = run_trel(c.args, dir.path());
        const std::string map_as_it_was = dir.read("new.map");
        unlink(dir.file("new.map").c_str());
        trel_process run(c.args, dir.path(), failing(c.stop));
        ASSERT_TRUE(run.wait_stopped());
        // As a program that updates the file in place would.
        const int fd = open(dir.file("in.map").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, other.data(), other.size(), 0), static_cast<ssize_t>(other.size()));
        close(fd);
        run.signal(SIGCONT);
        auto r = run.wait();
        if (r.status == 2) {
            EXPECT_EQ(r.err, input_changed("mmap()"));
            EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
        } else {
            EXPECT_EQ(r.status, as_it_was.status);
            EXPECT_EQ(r.err, as_it_was.err);
            EXPECT_TRUE(r.out == as_it_was.out) << "the output mixes the old map and the new";
            EXPECT_TRUE(dir.read("new.map") == map_as_it_was) << "the output map mixes the old map and the new";
        }
    }
}

// Cut short before its lines are parsed: under -a the run stops at the
// trace line written once the map is mapped.
TEST(MapInputGuard, MapCutShortBeforeItIsParsed)
{
    if (wrapped_run())
        GTEST_SKIP() << "the wrapper writes too";
    const std::string map = make_map({"plain", {5}, -1});
    scratch_dir dir;
    dir.write("in.map", map);
    const std::vector<std::string> args = {"-a", "-i", "in.map", "-p", "-d", "DS", "-o", "new.map"};
    auto plain = run_trel(args, dir.path());
    unlink(dir.file("new.map").c_str());
    const std::size_t mapped = plain.out.find(") orv_load_file_map mapped ");
    ASSERT_NE(mapped, std::string::npos);
    int before = 0;
    for (std::size_t i = 0; i < mapped; ++i)
        before += plain.out[i] == '\n';
    trel_process run(args, dir.path(), failing("write:stop:fd=1:times=1:after=" + std::to_string(before)));
    ASSERT_TRUE(run.wait_stopped());
    ASSERT_EQ(truncate(dir.file("in.map").c_str(), static_cast<off_t>(line_length * 10)), 0);
    run.signal(SIGCONT);
    auto r = run.wait();
    EXPECT_EQ(r.err, input_changed("mmap()"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
}

}  // namespace
