// Reports that cannot be written to standard output fail the run and leave
// no output map; a closed pipe ends the run by SIGPIPE; banners that cannot
// be written to standard error change nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "listing.h"
#include "run_trel.h"

namespace {

const std::string small_map =
    "A.B;CAT;FS;/p/a;;0;\n"
    "C.D;CAT;VS;/p/c;;0;\n";
const std::string small_listing =
    search_listing(plain_line("A.B", "CAT", "FS", "/p/a") + plain_line("C.D", "CAT", "VS", "/p/c"));

std::string stdout_failed(int err, const std::string& description)
{
    return "write(): " + description + "\n" +
           banner("FM0153(S) ERROR accesing output file standard output, errno=" + std::to_string(err) +
                  ". Command aborted.");
}

// Runs trel through the shell, with `redirect` applied to it.
trel_result run_redirected(const std::string& redirect, const std::vector<std::string>& args, const std::string& dir,
                           run_options options = {})
{
    options.program = "/bin/sh";
    std::vector<std::string> words = {"-c", "exec \"$0\" \"$@\" " + redirect, TREL_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    return run_trel(words, dir, options);
}

struct full_case {
    const char* name;
    std::string map;
    std::vector<std::string> args;
    std::string err;
};

TEST(StandardOutput, FullDeviceFailsTheRun)
{
    const std::string full = stdout_failed(28, "No space left on device");
    const std::string bad_map = small_map + "BAD LINE\n";
    const std::vector<full_case> cases = {
        {"listing at the final flush", small_map, {"-i", "in.map", "-p"}, full},
        {"listing before the map is written", small_map, {"-i", "in.map", "-p", "-o", "new.map"}, full},
        {"change report before the map is written", small_map, {"-i", "in.map", "-T", "FS", "-P", "-o", "new.map"},
         full},
        {"trace written at once", small_map, {"-i", "in.map", "-a", "-p", "-o", "new.map"}, full},
        {"usage without arguments", small_map, {}, full},
        // The banner of the stop comes out whole, then the failure.
        {"listing before a warning stop", small_map, {"-i", "in.map", "-p", "-d", "NOPE", "-o", "new.map"},
         no_match_banner("in.map") + full},
        {"listing after the reader's warning", bad_map, {"-i", "in.map", "-p", "-o", "new.map"},
         banner("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 3.") + full},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("in.map", c.map);
        auto r = run_redirected(">/dev/full", c.args, dir.path());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
        EXPECT_EQ(dir.read("in.map"), c.map);
    }
}

// With -a the trace goes on after the map is in place; a failure there takes
// the map back.
TEST(StandardOutput, FailureAfterTheMapIsInPlaceTakesItBack)
{
    scratch_dir dir;
    dir.write("in.map", small_map);
    const std::vector<std::string> args = {"-i", "in.map", "-a", "-g", "0", "-o", "new.map"};
    auto ok = run_trel(args, dir.path());
    ASSERT_EQ(ok.status, 0);
    ASSERT_EQ(dir.read("new.map"), small_map);
    ASSERT_EQ(unlink(dir.file("new.map").c_str()), 0);
    // Every trace line is one write; the one after the writer's last fails.
    std::istringstream lines(ok.out);
    std::string kept;
    int before = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("orv_write_file_map return OK") != std::string::npos)
            break;
        kept += line + "\n";
        ++before;
    }
    ASSERT_LT(static_cast<std::size_t>(before), ok.out.size());
    auto r = run_trel(args, dir.path(), failing("write:ENOSPC:fd=1:after=" + std::to_string(before)));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, kept);
    EXPECT_EQ(r.err, stdout_failed(28, "No space left on device"));
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
}

std::string large_map()
{
    std::string map;
    for (int i = 0; i < 60000; ++i) {
        std::string n = std::to_string(100000 + i);
        map += "PROD.DATA.N" + n + ";CAT;FS;/data/prod/n" + n + ";;0;\n";
    }
    return map;
}

// The listing is far more than a pipe holds, so the reader is gone before
// it is written.
TEST(StandardOutput, ClosedPipe)
{
    const std::string map = large_map();
    struct pipe_case {
        const char* name;
        std::string before;  // shell commands before trel runs
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::vector<pipe_case> cases = {
        {"ends by SIGPIPE", "", {"-i", "in.map", "-p"}, 128 + SIGPIPE, ""},
        {"ends by SIGPIPE before the map", "", {"-i", "in.map", "-p", "-o", "new.map"}, 128 + SIGPIPE, ""},
        {"SIGPIPE ignored by the caller", "trap '' PIPE; ", {"-i", "in.map", "-p", "-o", "new.map"}, 2,
         stdout_failed(32, "Broken pipe")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("in.map", map);
        run_options options;
        options.program = "/bin/sh";
        // The status of trel, not of the pipeline, is in the file "status";
        // sh reports a signal as 128 + its number.
        std::vector<std::string> words = {
            "-c", c.before + "{ \"$0\" \"$@\"; echo $? >status; } | head -c 10 >head.out", TREL_BINARY};
        words.insert(words.end(), c.args.begin(), c.args.end());
        auto r = run_trel(words, dir.path(), options);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(dir.read("status"), std::to_string(c.status) + "\n");
        EXPECT_EQ(dir.read("head.out"), search_header().substr(0, 10));
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"head.out", "in.map", "status"}));
    }
}

struct stderr_case {
    const char* name;
    std::string map;
    std::vector<std::string> args;
    int status;
    std::string out;
    bool written;  // new.map is there afterwards
};

TEST(StandardError, BannerThatCannotBeWrittenChangesNothing)
{
    const std::string bad_map = small_map + "BAD LINE\n";
    const std::vector<stderr_case> cases = {
        {"success", small_map, {"-i", "in.map", "-p", "-o", "new.map"}, 0, small_listing, true},
        {"reader's warning", bad_map, {"-i", "in.map", "-p", "-o", "new.map"}, 1, small_listing, true},
        {"warning stop", small_map, {"-i", "in.map", "-p", "-d", "NOPE", "-o", "new.map"}, 1, search_listing(""),
         false},
        {"fatal error", small_map, {"-i", "none.map", "-p", "-o", "new.map"}, 2, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("in.map", c.map);
        auto r = run_redirected("2>/dev/full", c.args, dir.path());
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(dir.exists("new.map"), c.written);
        if (c.written) {
            EXPECT_EQ(dir.read("new.map"), small_map);
        }
    }
}

}  // namespace
