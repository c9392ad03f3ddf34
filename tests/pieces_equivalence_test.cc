// A run gives the same output however its work is cut into pieces, and on
// as many threads as it is allowed: every piece of a change is changed, the
// trace of a cut run is the uncut one's, and one thread stays one.
#include <gtest/gtest.h>
#include <dirent.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "listing.h"
#include "run_trel.h"

namespace {

// A map of `count` plain entries A.B.Cn with paths /d/fn, and the map that
// a change writes, each line made by `line_of(i)`.
template <class LineOf>
std::string map_of(int count, LineOf line_of)
{
    std::string map;
    for (int i = 0; i < count; ++i)
        map += line_of(i);
    return map;
}

std::string plain_entry(int i)
{
    return "A.B.C" + std::to_string(i) + ";CAT;FS;/d/f" + std::to_string(i) + ";;0;\n";
}

// Large enough for the machine to cut a change of it into pieces by itself.
const int large_map = 60000;

struct cut_change {
    const char* name;
    std::vector<std::string> change;
    std::string (*changed)(int i);  // the line of entry i after the change
};

const std::vector<cut_change> cut_changes = {
    {"rename", {"-D", "NEW.%{D3}"},
     [](int i) { return "NEW.C" + std::to_string(i) + ";CAT;FS;/d/f" + std::to_string(i) + ";;0;\n"; }},
    {"path from the whole name and a GDG number", {"-F", "/n/%{d*}", "-G", "5"},
     [](int i) { return "A.B.C" + std::to_string(i) + ";CAT;FS;/n/a/b/c" + std::to_string(i) + ";;5;\n"; }},
};

// The first selected entry is changed on its own and the rest in pieces:
// every entry of every piece must take the change.
TEST(PiecesEquivalence, ChangeReachesEveryPiece)
{
    struct cutting {
        int entries;
        const char* pieces;  // TREL_PIECES, or null for the machine's own cutting
    };
    for (const cut_change& c : cut_changes) {
        for (const cutting& cut : {cutting{3, "3"}, cutting{4, "3"}, cutting{5, "3"}, cutting{large_map, nullptr}}) {
            trel_case run{.name = std::string(c.name) + ", " + std::to_string(cut.entries) + " entries",
                          .files = {{"in.map", map_of(cut.entries, plain_entry)}},
                          .args = joined({"-i", "in.map", "-o", "out.map"}, c.change),
                          .results = {{"out.map", map_of(cut.entries, c.changed)}}};
            if (cut.pieces != nullptr)
                run.options.env["TREL_PIECES"] = cut.pieces;
            expect_run(run);
        }
    }
}

// The trace forces one piece: cut or not, a traced run traces the same
// lines.
TEST(PiecesEquivalence, TraceOfACutRunIsTheUncutOne)
{
    const std::string map = map_of(5, plain_entry);
    const std::string gdg = "A.B.C1 7\nA.B.C3 8\nA.B.C4 9\n";
    const std::vector<std::vector<std::string>> commands = {
        {"-F", "/n/%{d*}", "-G", "5", "-P", "-o", "out.map"},
        {"-D", "NEW.%{D3}", "-o", "out.map"},
        {"-e", "-d", "A.B.C2", "-p", "-o", "out.map"},
        {"-N", "t.tab", "-p", "-P", "-o", "out.map"},
        {"-K", "-x", "-y"},
    };
    for (const auto& command : commands) {
        const std::vector<std::string> args = joined({"-a", "-i", "in.map"}, command);
        scratch_dir uncut_dir;
        uncut_dir.write("in.map", map);
        uncut_dir.write("t.tab", gdg);
        run_options one;
        one.env["TREL_PIECES"] = "1";
        const trel_result uncut = run_trel(args, uncut_dir.path(), one);
        ASSERT_EQ(uncut.status, 0) << uncut.err;
        ASSERT_NE(uncut.out.find("orv_load_file_map"), std::string::npos);
        trel_case cut{.name = "cut into 7 pieces: " + args[3],
                      .files = {{"in.map", map}, {"t.tab", gdg}},
                      .args = args,
                      .out = uncut.out,
                      .err = uncut.err};
        if (uncut_dir.exists("out.map"))
            cut.results = {{"out.map", uncut_dir.read("out.map")}};
        cut.options.env["TREL_PIECES"] = "7";
        expect_run(cut);
    }
}

// The threads of a process, as the system lists them.
int threads_of(pid_t pid)
{
    int count = 0;
    if (DIR* d = opendir(("/proc/" + std::to_string(pid) + "/task").c_str())) {
        while (dirent* e = readdir(d))
            count += e->d_name[0] != '.';
        closedir(d);
    }
    return count;
}

// Pieces forced by TREL_PIECES are still taken by one thread when
// TREL_THREADS says one.
TEST(PiecesEquivalence, OneThreadWithForcedPieces)
{
    if (wrapped_run())
        GTEST_SKIP() << "the wrapper may have threads of its own";
    scratch_dir dir;
    dir.write("in.map", map_of(large_map, plain_entry));
    run_options options = failing("write:stop:tmpfile:after=1:times=1");
    options.env["TREL_THREADS"] = "1";
    options.env["TREL_PIECES"] = "7";
    trel_process run({"-i", "in.map", "-F", "/n/%{d*}", "-o", "out.map"}, dir.path(), options);
    ASSERT_TRUE(run.wait_stopped());
    EXPECT_EQ(threads_of(run.pid()), 1);
    run.signal(SIGCONT);
    const trel_result r = run.wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("out.map"), map_of(large_map, [](int i) {
                  return "A.B.C" + std::to_string(i) + ";CAT;FS;/n/a/b/c" + std::to_string(i) + ";;0;\n";
              }));
}

}  // namespace
