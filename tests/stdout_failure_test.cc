// Reports that cannot be written to standard output fail the run and leave
// no output map; a closed pipe ends the run by SIGPIPE; banners that cannot
// be written to standard error change nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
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

// Options that run trel with `redirect` applied to it.
run_options redirected(const std::string& redirect)
{
    run_options options;
    options.wrapper = shell_wrapper("exec \"$0\" \"$@\" " + redirect);
    return options;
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
        expect_run({.name = c.name,
                    .files = {{"in.map", c.map}},
                    .args = c.args,
                    .err = c.err,
                    .status = 2,
                    .results = {{"in.map", c.map}},
                    .listings = {{".", {"in.map"}}},
                    .options = redirected(">/dev/full")});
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
    expect_run({.name = "trace fails after the map is written",
                .files = {{"in.map", small_map}},
                .args = args,
                .out = kept,
                .err = stdout_failed(28, "No space left on device"),
                .status = 2,
                .listings = {{".", {"in.map"}}},
                .options = failing("write:ENOSPC:fd=1:after=" + std::to_string(before))});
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
TEST(StandardOutput, ClosedPipeEndsTheRunBySigpipeOrMessage153)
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
        // The status of trel, not of the pipeline, is in the file "status";
        // sh reports a signal as 128 + its number.
        run_options piped;
        piped.wrapper = shell_wrapper(c.before + "{ \"$0\" \"$@\"; echo $? >status; } | head -c 10 >head.out");
        expect_run({.name = c.name,
                    .files = {{"in.map", map}},
                    .args = c.args,
                    .err = c.err,
                    .results = {{"status", std::to_string(c.status) + "\n"},
                                {"head.out", search_header().substr(0, 10)}},
                    .listings = {{".", {"head.out", "in.map", "status"}}},
                    .options = piped});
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
        expect_run({.name = c.name,
                    .files = {{"in.map", c.map}},
                    .args = c.args,
                    .out = c.out,
                    .status = c.status,
                    .results = {{"new.map", c.written ? std::optional<std::string>(small_map) : std::nullopt}},
                    .options = redirected("2>/dev/full")});
    }
}

}  // namespace
