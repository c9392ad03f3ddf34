// A run gives the same output however its work is cut into pieces and on
// as many threads as it is allowed: the steps that work on a large map in
// pieces (a change, the matching of a table against the map) give what one
// thread gives, to the byte, wherever in the map their entries and their
// first error lie; every piece of a change is changed; a large map read in
// pieces gives what the same map read from a pipe gives; the trace of a cut
// run is the uncut one's, and one thread stays one.
#include <gtest/gtest.h>
#include <dirent.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "listing.h"
#include "run_trel.h"

namespace {

const int map_lines = 120000;

// Entry `long_at` gets a path name of 1023 characters. Comment and blank
// lines hold no entry; with `warned`, some lines lack their sixth ";" and
// are left out with a warning, so that the entries of a piece of the map
// close up behind them.
std::string make_map(int long_at = -1, bool warned = false)
{
    std::string map;
    char line[96];
    for (int i = 0; i < map_lines; ++i) {
        if (i % 1000 == 999)
            map += "# section " + std::to_string(i / 1000) + "\n";
        if (i % 3001 == 5)
            map += "\n";
        std::snprintf(line, sizeof line, "PROD.DS%07d.F%d;CAT;%s;", i, i % 7, i % 5 == 0 ? "VS" : "FS");
        map += line;
        if (i == long_at)
            map += "/" + std::string(1022, 'p');
        else
            map += "/data/f" + std::to_string(i);
        map += i % 3 == 0 ? ";;3" : ";;0";
        map += warned && i % 4099 == 100 ? ",\n" : ";\n";
    }
    return map;
}

struct action_case {
    const char* name;
    std::vector<std::string> args;
    std::string table;  // written as t.tab
    int long_at;
    int status;
};

TEST(PiecesEquivalence, SameOutputOnOneThreadAndOnAll)
{
    std::string fct;
    std::string gdg;
    for (int i = 17; i < map_lines; i += 997) {
        char name[32];
        std::snprintf(name, sizeof name, "PROD.DS%07d.F%d", i, i % 7);
        fct += "         DFHFCT TYPE=FILE,\n         DATASET=V" + std::to_string(i) + ",\n         DSNAME=" + name +
               "\n";
        gdg += std::string(name) + " " + std::to_string(i % 90) + "\n";
        // A name given twice: the later line wins.
        if (i % 3 == 0)
            gdg += std::string(name) + " " + std::to_string(i % 40) + "\n";
    }
    fct += "         DFHFCT TYPE=FINAL\n";
    const std::vector<action_case> cases = {
        {"whole-name change", {"-i", "in.map", "-F", "/n/%{d*}", "-P", "-o", "out.map"}, "", -1, 0},
        {"change of a selection", {"-i", "in.map", "-t", "VS", "-F", "/v/%{D*}", "-P", "-o", "out.map"}, "", -1, 0},
        {"pathname too long late in the map", {"-i", "in.map", "-F", "/x/%{F*}", "-o", "out.map"}, "", 101234, 2},
        {"pathname too long early in the map", {"-i", "in.map", "-F", "/x/%{F*}", "-o", "out.map"}, "", 3, 2},
        {"FCT table", {"-i", "in.map", "-V", "t.tab", "-p", "-P", "-o", "out.map"}, fct, -1, 0},
        {"GDG table", {"-i", "in.map", "-N", "t.tab", "-p", "-P", "-o", "out.map"}, gdg, -1, 0},
        {"listings of a selection", {"-i", "in.map", "-p", "-n", "-d", "F3", "-t", "GDG"}, "", -1, 0},
        {"listing that selects nothing", {"-i", "in.map", "-p", "-d", "NOWHERE"}, "", -1, 1},
        {"erase and its listing", {"-i", "in.map", "-e", "-d", "F2", "-o", "out.map"}, "", -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir all, one, piped;
        for (const scratch_dir* dir : {&all, &one, &piped}) {
            dir->write("in.map", make_map(c.long_at));
            if (!c.table.empty())
                dir->write("t.tab", c.table);
        }
        run_options single;
        single.env["TREL_THREADS"] = "1";
        const trel_result on_all = run_trel(c.args, all.path());
        const trel_result on_one = run_trel(c.args, one.path(), single);
        run_options pipe;
        pipe.wrapper = shell_wrapper("cat in.map | exec \"$0\" \"$@\"");
        std::vector<std::string> from_pipe = c.args;
        from_pipe[1] = "/dev/stdin";
        const trel_result on_pipe = run_trel(from_pipe, piped.path(), pipe);
        EXPECT_EQ(on_pipe.status, c.status);
        EXPECT_EQ(on_pipe.out, on_all.out);
        // The warning names the input.
        if (c.status != 1) {
            EXPECT_EQ(on_pipe.err, on_all.err);
        }
        EXPECT_EQ(on_all.status, c.status);
        EXPECT_EQ(on_all.status, on_one.status);
        EXPECT_EQ(on_all.out, on_one.out);
        EXPECT_EQ(on_all.err, on_one.err);
        EXPECT_EQ(all.list(), one.list());
        if (c.status == 0 && c.args.back() != "out.map") {
            EXPECT_GT(on_all.out.size(), 100000u);
        } else if (c.status == 0) {
            EXPECT_EQ(all.read("out.map"), one.read("out.map"));
            EXPECT_EQ(all.read("out.map"), piped.read("out.map"));
            EXPECT_NE(all.read("out.map"), all.read("in.map"));
        } else if (c.status == 2) {
            EXPECT_NE(on_all.err.find("FM0095"), std::string::npos) << on_all.err;
        }
    }
}

// A lone whole-name -F change with nothing printed writes its lines as it
// makes them; the map is the one that a run storing them first (-P) writes,
// with comment, blank and left-out lines, a selection, and entries before
// the first selected one.
TEST(PiecesEquivalence, ChangeWrittenAsMadeMatchesTheStoredChange)
{
    const std::vector<std::vector<std::string>> changes = {
        {"-F", "/n/%{d*}"},
        {"-t", "VS", "-F", "/v/%{D*}"},
        {"-d", "DS0100", "-F", "%{f*}"},
        {"-d", "F6", "-F", "/x/%{F*}/y"},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.front() + " " + change.back());
        scratch_dir straight, stored;
        straight.write("in.map", make_map(-1, true));
        stored.write("in.map", make_map(-1, true));
        std::vector<std::string> args = {"-i", "in.map"};
        args.insert(args.end(), change.begin(), change.end());
        args.insert(args.end(), {"-o", "out.map"});
        const trel_result a = run_trel(args, straight.path());
        args.insert(args.end() - 2, "-P");
        const trel_result b = run_trel(args, stored.path());
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.err, b.err);
        EXPECT_TRUE(straight.read("out.map") == stored.read("out.map"));
        EXPECT_GT(straight.read("out.map").size(), 1000000u);
    }
}

// A map large enough to be read in pieces is read to its last byte: a last
// line without its line end is kept, and written with one.
TEST(PiecesEquivalence, LastLineWithoutLineEndOfALargeMapIsKept)
{
    std::string map, written;
    for (int i = 0; map.size() < (3u << 20); ++i) {
        const std::string n = std::to_string(100000 + i);
        map += "PROD.DATA.N" + n + ";CAT;FS;/data/n" + n + ";;0;\n";
        written += "PROD.DATA.N" + n + ";NEWCAT;FS;/data/n" + n + ";;0;\n";
    }
    map += "LAST.ONE;CAT;FS;/data/last;;7;";
    written += "LAST.ONE;NEWCAT;FS;/data/last;;7;\n";
    // In pieces on all processors, and in one.
    for (const std::string threads : {"", "1"}) {
        SCOPED_TRACE("TREL_THREADS=" + threads);
        scratch_dir dir;
        dir.write("in.map", map);
        run_options options;
        options.env["TREL_THREADS"] = threads;
        const trel_result r = run_trel({"-i", "in.map", "-C", "NEWCAT", "-o", "out.map"}, dir.path(), options);
        expect_outcome({.name = "-C NEWCAT", .listings = {{".", {"in.map", "out.map"}}}}, r, dir);
        // Compared whole: a difference of maps this long is not worth printing.
        EXPECT_TRUE(dir.read("out.map") == written);
        EXPECT_TRUE(dir.read("in.map") == map);
    }
}

// The updates of the table actions are made a name at a time in pieces of
// the table. A traced run on one thread, which makes them in one piece,
// gives the same map, messages, status and record-property files as a run
// in several pieces, with names given again far down the table.
TEST(PiecesEquivalence, TableUpdatesInPiecesMatchTheUpdateInOne)
{
    auto name_of = [](int i) {
        char name[32];
        std::snprintf(name, sizeof name, "PROD.DS%07d.F%d", i, i % 7);
        return std::string(name);
    };
    std::string gdg, fct, rec;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 3; i < map_lines; i += pass == 0 ? 7 : 21) {
            const std::string name = name_of(i);
            gdg += name + " " + std::to_string((i + pass) % 90) + "\n";
            fct += "         DFHFCT TYPE=FILE,\n         DATASET=V" + std::to_string(i) + "P" + std::to_string(pass) +
                   ",\n         DSNAME=" + name + "\n";
            rec += name + (i % 3 == pass ? " FB " : " V ") + std::to_string(80 + i % 9) + "\n";
        }
        gdg += "NOT.IN.THE.MAP 5\n";
        rec += "NOT.IN.THE.MAP F 99\n";
    }
    fct += "         DFHFCT TYPE=FINAL\n";
    // The map's warnings give status 1.
    const std::vector<action_case> cases = {
        {"GDG table", {"-i", "in.map", "-N", "t.tab", "-o", "out.map"}, gdg, -1, 1},
        {"FCT table", {"-i", "in.map", "-V", "t.tab", "-o", "out.map"}, fct, -1, 1},
        {"record descriptors", {"-i", "in.map", "-r", "t.tab", "-R", "props", "-o", "out.map"}, rec, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir pieces, pairs;
        for (const scratch_dir* dir : {&pieces, &pairs}) {
            dir->write("in.map", make_map(-1, true));
            dir->write("t.tab", c.table);
            std::filesystem::create_directory(dir->file("props"));
        }
        std::vector<std::string> traced = c.args;
        traced.push_back("-a");
        run_options single;
        single.env["TREL_THREADS"] = "1";
        const trel_result by_names = run_trel(c.args, pieces.path());
        const trel_result by_pairs = run_trel(traced, pairs.path(), single);
        EXPECT_EQ(by_names.status, c.status);
        EXPECT_EQ(by_names.status, by_pairs.status);
        // Compared whole: a difference of maps this long is not worth printing.
        EXPECT_TRUE(by_names.err == by_pairs.err);
        EXPECT_TRUE(pieces.read("out.map") == pairs.read("out.map"));
        EXPECT_NE(pieces.read("out.map"), pieces.read("in.map"));
        EXPECT_EQ(pieces.list(), pairs.list());
        auto files_of = [](const scratch_dir& dir) {
            std::vector<std::pair<std::string, std::string>> files;
            for (const auto& f : std::filesystem::directory_iterator(dir.file("props")))
                files.emplace_back(f.path().filename(), dir.read("props/" + f.path().filename().string()));
            std::sort(files.begin(), files.end());
            return files;
        };
        EXPECT_EQ(files_of(pieces), files_of(pairs));
        if (c.args[2] == "-r") {
            EXPECT_GT(files_of(pieces).size(), 10u);
        }
    }
}

// Looked up a piece of the map at a time, an update whose table gives a
// file too long for two matched names still names the first of them in
// table order, though its entry comes late in the map.
TEST(PiecesEquivalence, FirstTooLongFileInTableOrderEndsTheUpdate)
{
    auto name_of = [](int i) {
        char name[32];
        std::snprintf(name, sizeof name, "PROD.DS%07d.F%d", i, i % 7);
        return std::string(name);
    };
    const std::string first(1100, 'a'), second(1200, 'b');
    std::string fct;
    for (int i : {map_lines - 5, 40, 7}) {
        const std::string& file = i == map_lines - 5 ? first : i == 40 ? second : std::string("F7");
        fct += "         DFHFCT TYPE=FILE,\n         DATASET=" + file + ",\n         DSNAME=" + name_of(i) + "\n";
    }
    fct += "         DFHFCT TYPE=FINAL\n";
    scratch_dir pieces, traced;
    for (const scratch_dir* dir : {&pieces, &traced}) {
        dir->write("in.map", make_map());
        dir->write("t.tab", fct);
    }
    const std::vector<std::string> args = {"-i", "in.map", "-V", "t.tab", "-o", "out.map"};
    std::vector<std::string> with_trace = args;
    with_trace.push_back("-a");
    const trel_result a = run_trel(args, pieces.path());
    const trel_result b = run_trel(with_trace, traced.path());
    EXPECT_EQ(a.status, 2);
    EXPECT_EQ(b.status, 2);
    EXPECT_EQ(a.err, b.err);
    EXPECT_NE(a.err.find("FM0095(S) ERROR mapped pathname " + first + " exceedes"), std::string::npos) << a.err;
    EXPECT_EQ(pieces.list(), std::vector<std::string>({"in.map", "t.tab"}));
}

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
