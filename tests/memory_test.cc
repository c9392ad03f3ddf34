// Storage running out ends the run with the allocation report and status 2,
// never with a crash and never with an output map.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "filemap_entry.h"
#include "run_trel.h"

namespace {

run_options address_space_kb(long kilobytes)
{
    run_options o;
    o.wrapper = {"/usr/bin/prlimit", "--as=" + std::to_string(kilobytes * 1024)};
    return o;
}

run_options address_space(long megabytes)
{
    return address_space_kb(megabytes * 1024);
}

const std::string no_storage = "malloc(): Cannot allocate memory\n";

class Memory : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access("/usr/bin/prlimit", X_OK) != 0)
            GTEST_SKIP() << "no prlimit";
#ifdef TREL_SANITIZED
        GTEST_SKIP() << "the sanitizers reserve more address space than the limits leave";
#endif
        if (std::getenv("TREL_WRAPPER") != nullptr)
            GTEST_SKIP() << "the wrapper owns the address space";
    }
};

TEST_F(Memory, MapLargerThanTheAddressSpace)
{
    scratch_dir dir;
    std::string map;
    for (int i = 0; map.size() < 24u * 1024 * 1024; ++i)
        map += "PROD.DATA.F" + std::to_string(i) + ";CAT;FS;/data/prod/f" + std::to_string(i) + ";;0;\n";
    dir.write("in.map", map);
    const std::string report = no_storage + banner("FM0024(S) ERROR allocating " + std::to_string(sizeof(filemap_entry)) +
                                                   " bytes. Command aborted.");

    for (const auto& args : std::vector<std::vector<std::string>>{{"-i", "in.map", "-p", "-o", "out.map"},
                                                                  {"-a", "-i", "in.map", "-p", "-o", "out.map"}}) {
        SCOPED_TRACE(args[0]);
        auto r = run_trel(args, dir.path(), address_space(16));
        EXPECT_EQ(r.err, report);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
        if (args[0] == "-a") {
            EXPECT_NE(r.out.find(") main calling orv_load_file_map\n"), std::string::npos);
        } else {
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST_F(Memory, EntriesBeyondTheAddressSpace)
{
    // Short lines: the entries need more storage than the text of the map.
    scratch_dir dir;
    std::string map;
    while (map.size() < 4u * 1024 * 1024)
        map += "A;;;;;;\n";
    dir.write("in.map", map);
    auto r = run_trel({"-i", "in.map", "-p", "-o", "out.map"}, dir.path(), address_space(16));
    static const std::regex report(R"(malloc\(\): Cannot allocate memory
 {86}
  \*\* FM0024\(S\) ERROR allocating [0-9]+ bytes\. Command aborted\. \*\*  
 {86}
)");
    EXPECT_TRUE(std::regex_match(r.err, report)) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
}

// The smallest address space, in steps of 64 KB, in which trel starts with
// these arguments and stops at once: a first word that is no option ends the
// options, and the run refuses with the help hint. How much the C++ run time
// needs to start depends on the compiler and library that built trel, and
// the arguments take room of their own.
long smallest_start_kb(const std::vector<std::string>& args, const std::string& dir)
{
    auto starts = [&](long kb) {
        auto r = run_trel(joined({"start"}, args), dir, address_space_kb(kb));
        return r.status == 2 && r.out == help_hint;
    };
    long fails = 1024;
    long runs = 64 * 1024;
    if (starts(fails) || !starts(runs))
        return -1;
    while (runs - fails > 64) {
        long middle = (fails + runs) / 2 / 64 * 64;
        (starts(middle) ? runs : fails) = middle;
    }
    return runs;
}

TEST_F(Memory, ReportAtAnyLimit)
{
    // From barely enough to start up to enough for the run, every run either
    // ends as it would without a limit or reports the exhausted storage.
    scratch_dir dir;
    std::string map;
    for (int i = 0; i < 20000; ++i)
        map += "DATA.SET" + std::to_string(i) + ";CAT;FS;/data/set" + std::to_string(i) + ";;0;\n";
    dir.write("in.map", map);
    std::string table;
    for (int i = 0; i < 20000; i += 7)
        table += "DATA.SET" + std::to_string(i) + " " + std::to_string(i % 90) + "\n";
    dir.write("g.tab", table);
    std::string descriptors;
    for (int i = 0; i < 20000; i += 11)
        descriptors += "DATA.SET" + std::to_string(i) + " F " + std::to_string(80 + i % 5) + "\n";
    dir.write("r.tab", descriptors);
    ASSERT_EQ(mkdir(dir.file("rp").c_str(), 0777), 0);
    const std::vector<std::vector<std::string>> runs = {
        {"-i", "in.map", "-d", "SET1999", "-e", "-o", "out.map"},
        {"-a", "-i", "in.map", "-d", "SET1999", "-e", "-o", "out.map"},
        // The tree, built in pieces on all processors.
        {"-i", "in.map", "-K", "-x", "-y"},
        // The table, read and indexed in pieces.
        {"-i", "in.map", "-N", "g.tab", "-o", "out.map"},
        // The lines looked up in pieces, the files written beside the map.
        {"-i", "in.map", "-r", "r.tab", "-R", "rp", "-o", "out.map"},
        // A long option value, refused after it was copied.
        {"-R", std::string(131000, 'r'), "-t", "fs"},
    };
    static const std::regex report("malloc\\(\\): Cannot allocate memory\n {86}\n"
                                   "  \\*\\* FM0[0-9]{3}\\(S\\) ERROR allocating "
                                   "([0-9]+ bytes|memory at [0-9]+)\\. Command aborted\\. "
                                   "\\*\\*  \n {86}\n");
    for (const auto& args : runs) {
        auto unlimited = run_trel(args, dir.path());
        unlink(dir.file("out.map").c_str());
        const long start_kb = smallest_start_kb(args, dir.path());
        ASSERT_GT(start_kb, 0) << args[0] << ": trel starts in 1 MB already, or not even in 64 MB";
        int ended_normally = 0;
        for (long kb = start_kb; kb <= start_kb + 6 * 1024 + 512; kb += 64) {
            SCOPED_TRACE(args[0] + " at " + std::to_string(kb) + " KB");
            auto r = run_trel(args, dir.path(), address_space_kb(kb));
            if (r.status == 127)
                continue;  // the loader itself found no room
            // Without room for the catalog the run goes on with the defaults.
            const std::string no_catalog = "catopen: Cannot allocate memory\n";
            if (r.err.rfind(no_catalog, 0) == 0)
                r.err.erase(0, no_catalog.size());
            if (r.err.rfind(no_storage, 0) == 0) {
                EXPECT_EQ(r.status, 2);
                EXPECT_TRUE(std::regex_match(r.err, report)) << r.err;
            } else {
                ++ended_normally;
                EXPECT_EQ(r.status, unlimited.status);
                EXPECT_EQ(r.err, unlimited.err);
                if (args[0] != "-a") {
                    EXPECT_EQ(r.out, unlimited.out);
                }
            }
            unlink(dir.file("out.map").c_str());
            EXPECT_EQ(dir.list(), (std::vector<std::string>{"g.tab", "in.map", "r.tab", "rp"}));
        }
        EXPECT_GT(ended_normally, 0) << args[1] << " " << args[2] << " from " << start_kb;
    }
}

// A run that fits a limit of the address space on one thread fits it on
// all: the threads take little room of their own beside the first.
TEST_F(Memory, AllThreadsFitWhereOneDoes)
{
    scratch_dir dir;
    std::string map;
    // Large enough that a thread's arena of storage would fit the limit.
    for (int i = 0; map.size() < (24u << 20); ++i)
        map += "DATA.SET" + std::to_string(i) + ";CAT;FS;/data/set" + std::to_string(i) + ";;0;\n";
    dir.write("in.map", map);
    const std::vector<std::string> args = {"-i", "in.map", "-F", "/n/%{d*}", "-P", "-o", "out.map"};
    auto fits = [&](long kb, const char* threads) {
        run_options o = address_space_kb(kb);
        o.env["TREL_THREADS"] = threads;
        auto r = run_trel(args, dir.path(), o);
        unlink(dir.file("out.map").c_str());
        return r.status == 0;
    };
    long fails = 1024;
    long runs = 1024 * 1024;
    ASSERT_TRUE(fits(runs, "1"));
    while (runs - fails > 1024) {
        const long middle = (fails + runs) / 2;
        (fits(middle, "1") ? runs : fails) = middle;
    }
    // With room for the stacks of the other threads, and at larger limits,
    // where storage that each thread took for itself would crowd out the
    // run's own.
    for (long more_mb : {16, 64, 200, 500})
        EXPECT_TRUE(fits(runs + more_mb * 1024, ""))
            << "one thread fits in " << runs << " KB, all do not in " << more_mb << " MB more";
}

}  // namespace
