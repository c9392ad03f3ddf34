// A run ended by SIGINT, SIGTERM, SIGHUP or SIGPIPE while it writes the
// output map ends by that signal and leaves neither the map nor a temporary
// file; a signal that was ignored when trel started stays ignored.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "run_trel.h"

namespace {

// Lines enough for the map to take several writes of the writer's buffer.
std::string generated_map(int lines)
{
    std::string map;
    map.reserve(static_cast<std::size_t>(lines) * 36);
    for (int i = 0; i < lines; ++i) {
        std::string n = std::to_string(10000000 + i);
        map += "P.D.N" + n + ";CAT;FS;/data/n" + n + ";;0;\n";
    }
    return map;
}

const std::vector<std::string> write_all_entries = {"-i", "in.map", "-g", "0", "-o", "new.map"};

// Ended by the signal without a word, with nothing beside the input map.
trel_case ended_by(int sig)
{
    return {.name = strsignal(sig), .status = 128 + sig, .listings = {{".", {"in.map"}}}};
}

// Stopped at the map's second write, signalled, continued.
TEST(Interrupt, SignalWhileWritingLeavesNothing)
{
    const std::string map = generated_map(200000);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        for (bool unnamed : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (unnamed ? ", unnamed temporary" : ", named temporary"));
            scratch_dir dir;
            dir.write("in.map", map);
            trel_process run(write_all_entries, dir.path(),
                             failing(unnamed ? "write:stop:tmpfile:after=1"
                                             : "write:stop:path=new.map:after=1," + no_unnamed_files));
            ASSERT_TRUE(run.wait_stopped());
            if (!unnamed) {
                // The named temporary file is there, half written.
                EXPECT_EQ(dir.list().size(), 2u);
            }
            run.signal(sig);
            run.signal(SIGCONT);
            expect_outcome(ended_by(sig), run.wait(), dir);
        }
    }
}

// The caller's choice (nohup, a background job) holds: the run goes on.
TEST(Interrupt, SignalIgnoredAtTheStartStaysIgnored)
{
    const std::string map = generated_map(200000);
    const std::vector<std::pair<std::string, int>> signals = {
        {"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}, {"PIPE", SIGPIPE}};
    for (const auto& [name, sig] : signals) {
        SCOPED_TRACE(name);
        scratch_dir dir;
        dir.write("in.map", map);
        run_options options = failing("write:stop:tmpfile:after=1:times=1");
        options.wrapper = shell_wrapper("trap '' " + name + "; exec \"$0\" \"$@\"");
        trel_process run(write_all_entries, dir.path(), options);
        ASSERT_TRUE(run.wait_stopped());
        run.signal(sig);
        run.signal(SIGCONT);
        expect_outcome({.name = "run to its end",
                        .results = {{"new.map", map}},
                        .listings = {{".", {"in.map", "new.map"}}}},
                       run.wait(), dir);
    }
}

// Whether the run still has a file open in `dir` that has no name there.
bool has_unnamed_file_in(pid_t pid, const std::string& dir)
{
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    bool found = false;
    if (DIR* d = opendir(fds.c_str())) {
        while (dirent* e = readdir(d)) {
            char target[4096];
            ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            std::string name(target, static_cast<std::size_t>(n));
            if (name.rfind(dir + "/#", 0) == 0 || name.rfind(dir + "/.new.map.", 0) == 0)
                found = true;
        }
        closedir(d);
    }
    return found;
}

// A large map and a signal sent while the run is at work on it, without any
// help from the fault injector to find the moment.
TEST(Interrupt, SignalToALargeRunLeavesNothing)
{
    const std::string map = generated_map(3000000);
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        scratch_dir dir;
        dir.write("in.map", map);
        run_options options;
        if (!unnamed)
            options = failing(no_unnamed_files);
        trel_process run(write_all_entries, dir.path(), options);
        bool seen = false;
        for (int i = 0; i < 200000 && !seen; ++i) {
            seen = has_unnamed_file_in(run.pid(), dir.path());
            if (!seen)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ASSERT_TRUE(seen) << "the run was never seen writing its map";
        run.signal(SIGTERM);
        expect_outcome(ended_by(SIGTERM), run.wait(), dir);
    }
}

}  // namespace
