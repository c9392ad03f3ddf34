// A map large enough to be cut into pieces that are parsed at once reports
// exactly what a reader of one line at a time would: the same messages in
// the same order, the same first fatal line, the same output.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "listing.h"
#include "run_trel.h"

namespace {

// Lines of one length, so that a line's place follows from a byte offset.
const int map_lines = 120000;
std::string good_line(int i)
{
    char line[64];
    std::snprintf(line, sizeof line, "DS%07d;CAT;FS;/d/f%07d;;0;\n", i, i);
    return line;
}
// Without its sixth ";": warning 42.
std::string warning_line(int i)
{
    std::string line = good_line(i);
    line[line.size() - 2] = ',';
    return line;
}
// A type of four characters: message 35 ends the run.
std::string fatal_line(int i)
{
    char line[64];
    std::snprintf(line, sizeof line, "DS%07d;CAT;FSXX;/d/f%07d;;\n", i, i);
    return line;
}
const std::size_t line_length = good_line(0).size();
// A line that holds no entry, of the same length: a comment, or one that
// begins with a carriage return.
std::string other_line(int i)
{
    std::string line = good_line(i);
    line[0] = i % 2 ? '#' : '\r';
    return line;
}

std::string warning_banner(int line)
{
    return banner("FM0042(W) WARNING. Invalid GDG number in in.map at line " + std::to_string(line) + ".");
}
const std::string fatal_banner = banner("FM0035(S) ERROR dataset type FSXX exceedes the limit of 3. Command aborted.");

// The lines (0-based) on both sides of every place where a text of `lines`
// lines of `length` bytes is cut for 2 to 16 pieces: a piece ends behind
// the line that holds its last byte.
std::set<int> cut_lines(int lines, std::size_t length)
{
    std::set<int> around;
    const std::size_t size = length * lines;
    for (std::size_t count = 2; count <= 16; ++count) {
        for (std::size_t k = 1; k < count; ++k) {
            const int last = static_cast<int>(size / count * k / length);
            around.insert(last);
            around.insert(last + 1);
        }
    }
    return around;
}

// Those of a map of this size.
std::set<int> boundary_lines()
{
    return cut_lines(map_lines, line_length);
}

struct map_case {
    const char* name;
    std::set<int> warnings;
    int fatal;  // -1 for none
    std::set<int> others = {};  // lines that hold no entry
};

std::string make_map(const map_case& c)
{
    std::string map;
    map.reserve(line_length * map_lines);
    for (int i = 0; i < map_lines; ++i) {
        if (i == c.fatal)
            map += fatal_line(i);
        else if (c.others.count(i))
            map += other_line(i);
        else if (c.warnings.count(i))
            map += warning_line(i);
        else
            map += good_line(i);
    }
    return map;
}

// What a reader of one line at a time reports on standard error.
std::string expected_err(const map_case& c)
{
    std::string err;
    for (int line : c.warnings) {
        if (c.fatal >= 0 && line >= c.fatal)
            break;
        err += warning_banner(line + 1);
    }
    if (c.fatal >= 0)
        err += fatal_banner;
    return err;
}

// The output map of a map without a fatal line: the lines warned about are
// left out.
std::string written_map(const map_case& c)
{
    std::string map;
    map.reserve(line_length * map_lines);
    for (int i = 0; i < map_lines; ++i) {
        if (!c.warnings.count(i) && !c.others.count(i))
            map += good_line(i);
    }
    return map;
}

// The case run as often as the machine allows and held to one thread: both
// must give what it names.
void expect_run_both_ways(trel_case c)
{
    const std::string name = c.name;
    c.name = name + ", threads as the machine has";
    expect_run(c);
    c.name = name + ", one thread";
    c.options.env["TREL_THREADS"] = "1";
    expect_run(c);
}

TEST(ParallelOrder, MapMessagesInLineOrder)
{
    const std::set<int> around = boundary_lines();
    const std::vector<map_case> cases = {
        {"warnings around every cut", around, -1},
        {"fatal line in the first piece", {5, 100, 2000}, 2001},
        {"fatal line in the middle piece, warnings around the cuts before it", around, map_lines / 2},
        {"fatal line in the last piece", around, map_lines - 300},
        {"fatal last line of the file", around, map_lines - 1},
        {"fatal first line after a cut", around, *around.begin() + 1},
        {"comment lines around every cut", {}, -1, around},
        {"comment lines around every cut, then a fatal line", {}, map_lines - 5, around},
    };
    // The entries DS0011900 to DS0011999, none of them near a cut.
    std::string listed;
    for (int i = 11900; i < 12000; ++i) {
        const std::string n = std::to_string(i);
        listed += plain_line("DS00" + n, "CAT", "FS", "/d/f00" + n);
    }
    for (const auto& c : cases) {
        const bool fatal = c.fatal >= 0;
        expect_run_both_ways(
            {.name = c.name,
             .files = {{"in.map", make_map(c)}},
             .args = {"-i", "in.map", "-p", "-d", "DS00119", "-o", "out.map"},
             .out = fatal ? "" : search_listing(listed),
             .err = expected_err(c),
             .status = fatal ? 2 : c.warnings.empty() ? 0 : 1,
             .results = {{"out.map", fatal ? std::nullopt : std::optional<std::string>(written_map(c))}}});
    }
}

TEST(ParallelOrder, TableMessagesFollowTheMapWarnings)
{
    const map_case warned = {"warnings", boundary_lines(), -1};
    std::string map_err;
    for (int line : warned.warnings)
        map_err += warning_banner(line + 1);
    std::string gdg_written = written_map(warned);
    ASSERT_FALSE(warned.warnings.count(0) || warned.warnings.count(1));
    gdg_written.replace(line_length, line_length, "DS0000001;CAT;FS;/d/f0000001;;12;\n");
    struct table_case {
        const char* name;
        std::vector<std::string> options;  // with t.tab as the table
        std::string table;
        std::string err;  // after the map's warnings
        int status;
        std::optional<std::string> out_map = std::nullopt;
    };
    const std::vector<table_case> cases = {
        {"FCT table", {"-V", "t.tab"}, "         DFHFCT TYPE=FILE,DATASET=F1,\n               DSNAME=DS0000001\n",
         banner("FM0055(S) Missing DATASET parameter in FCT Table prior to the macro . Command aborted."), 2},
        {"CEDA table", {"-v", "t.tab"}, "FILE(F1)\nDSNAME(DS0000001)\nFILE(F2)\nFILE(F3)\n",
         banner("FM0045(S) Invalid entry in VSAM Table, line 4, FILE(F3. Command aborted."), 2},
        {"GDG table", {"-N", "t.tab"}, "DS0000001 12\nNOSEPARATOR\nDS0000002 1A\n",
         banner("FM0068(W) WARNING: Invalid GDG entry in the input GDG_Table at line 2.") +
             banner("FM0073(S) ERROR.GDG number is not a valid two digit number at line 3. Command aborted."),
         2},
        {"GDG table, warning only", {"-N", "t.tab", "-o", "out.map"}, "DS0000001 12\nNOSEPARATOR\n",
         banner("FM0068(W) WARNING: Invalid GDG entry in the input GDG_Table at line 2."), 1, gdg_written},
        {"record descriptor table", {"-r", "t.tab", "-R", "."}, "DS0000001 F 80\nDS0000002 F\n",
         banner("FM0124(S) ERROR: Invalid Record in Record Descriptor Table at line 2. Command aborted."), 2},
        {"table that is not there", {"-N", "missing.tab"}, "",
         "fopen(): No such file or directory\n" +
             banner("FM0065(S) ERROR accessing input file missing.tab for GDG, errno=2. Command aborted."),
         2},
    };
    const std::string map = make_map(warned);
    for (const auto& c : cases) {
        expect_run_both_ways({.name = c.name,
                              .files = {{"in.map", map}, {"t.tab", c.table}},
                              .args = joined({"-i", "in.map"}, c.options),
                              .err = map_err + c.err,
                              .status = c.status,
                              .results = {{"out.map", c.out_map}}});
    }
}

// A table large enough to be read in pieces reports its lines as a reader
// of one line after another: warnings around every cut, and the first
// fatal line wherever it lies, also where a line depends on the one before
// across a cut.
TEST(ParallelOrder, TableLinesReadInPieces)
{
    const std::string map = "DS0000001;CAT;FS;/d/f0000001;;0;\nDS0000002;CAT;FS;/d/f0000002;;0;\n";
    auto line = [](const char* format, int i) {
        char text[64];
        std::snprintf(text, sizeof text, format, i, i);
        return std::string(text);
    };
    // GDG: lines of 13 bytes; a line without a separator warns (68), a
    // number with a letter ends the run (73).
    const int gdg_lines = 90000;
    const std::set<int> gdg_cuts = cut_lines(gdg_lines, 13);
    for (int fatal : {-1, 3, gdg_lines / 2, *gdg_cuts.begin() + 1, gdg_lines - 100, gdg_lines - 1}) {
        std::string table;
        std::string err;
        for (int i = 0; i < gdg_lines; ++i) {
            // Nothing is read behind the fatal line, the warnings after it
            // and a second fatal line in a later piece included.
            const bool after = fatal >= 0 && i > fatal;
            if (i == fatal || (after && i == gdg_lines - 2)) {
                table += line("DS%07d 1A\n", i);
                if (!after)
                    err += banner("FM0073(S) ERROR.GDG number is not a valid two digit number at line " +
                                  std::to_string(i + 1) + ". Command aborted.");
            } else if (gdg_cuts.count(i)) {
                table += line("NS%07dXXX\n", i);
                if (!after)
                    err += banner("FM0068(W) WARNING: Invalid GDG entry in the input GDG_Table at line " +
                                  std::to_string(i + 1) + ".");
            } else {
                table += line("DS%07d 12\n", i);
            }
        }
        expect_run_both_ways({.name = "GDG table, fatal line " + std::to_string(fatal),
                              .files = {{"in.map", map}, {"t.tab", table}},
                              .args = {"-i", "in.map", "-N", "t.tab"},
                              .err = err,
                              .status = fatal >= 0 ? 2 : 0});
    }
    // Record descriptors: a line without its length ends the run (124).
    const int rdt_lines = 80000;
    for (int fatal : {0, rdt_lines / 3, *cut_lines(rdt_lines, 14).rbegin() - 1, rdt_lines - 1}) {
        std::string table;
        for (int i = 0; i < rdt_lines; ++i)
            table += line(i == fatal ? "DS%07d F   \n" : "DS%07d F 80\n", i);
        expect_run_both_ways(
            {.name = "record descriptor table, fatal line " + std::to_string(fatal),
             .files = {{"in.map", map}, {"t.tab", table}},
             .args = {"-i", "in.map", "-r", "t.tab", "-R", "."},
             .err = banner("FM0124(S) ERROR: Invalid Record in Record Descriptor Table at line " +
                           std::to_string(fatal + 1) + ". Command aborted."),
             .status = 2});
    }
    // CEDA: a FILE( line and a DSNAME( line of 16 bytes each; two FILE(
    // lines in a row end the run at the second (45), also across a cut.
    const int ceda_pairs = 40000;
    const std::set<int> ceda_cuts = cut_lines(2 * ceda_pairs, 16);
    std::vector<int> seconds = {3, ceda_pairs + 1, 2 * ceda_pairs - 1};
    for (int cut : ceda_cuts)
        if (cut % 2 == 1 && seconds.size() < 8)
            seconds.push_back(cut);  // the last line of a piece, or the first of the next
    for (int second : seconds) {
        std::string table;
        for (int i = 0; i < 2 * ceda_pairs; ++i)
            table += i % 2 == 0 || i == second ? line("FILE(/v/f%07d)\n", i) : line("DSNAME(DS%07d)\n", i);
        expect_run_both_ways(
            {.name = "CEDA table, second FILE at line " + std::to_string(second + 1),
             .files = {{"in.map", map}, {"t.tab", table}},
             .args = {"-i", "in.map", "-v", "t.tab"},
             .err = banner("FM0045(S) Invalid entry in VSAM Table, line " + std::to_string(second + 1) +
                           ", FILE(/v/f" + line("%07d", second) + ". Command aborted."),
             .status = 2});
    }
    // FCT: macros of three lines; one without its DATASET= ends the run at
    // the next macro (55), which may be the first line of a piece.
    const int fct_macros = 30000;
    for (int missing : {0, fct_macros / 2, fct_macros - 2}) {
        std::string table = "FCTSTART DFHFCT TYPE=INITIAL\n";
        for (int i = 0; i < fct_macros; ++i) {
            table += line("F%07d DFHFCT TYPE=FILE,\n", i);
            table += i == missing ? line("        NOFILE=%07d,\n", i) : line("      DATASET=/v/f%07d,\n", i);
            table += line("      DSNAME=DS%07d\n", i);
        }
        table += "FCTEND   DFHFCT TYPE=FINAL\n";
        expect_run_both_ways(
            {.name = "FCT table, no DATASET in macro " + std::to_string(missing),
             .files = {{"in.map", map}, {"t.tab", table}},
             .args = {"-i", "in.map", "-V", "t.tab"},
             .err = banner("FM0055(S) Missing DATASET parameter in FCT Table prior to the macro " +
                           line("F%07d", missing + 1) + ". Command aborted."),
             .status = 2});
    }
}

// Map first, then the table, then the output, each closed before the next
// is opened: a limit of one descriptor beside the standard ones gives the
// same outcome on every run.
TEST(ParallelOrder, DescriptorLimitGivesOneOutcome)
{
    if (access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "no prlimit";
    if (wrapped_run())
        GTEST_SKIP() << "the wrapper needs descriptors of its own";
#ifdef TREL_SANITIZED
    // The sanitizers' run time opens files of its own while it checks.
    GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
    const std::string map = make_map({"plain", {}, -1});
    std::string want = map;
    want.replace(7 * line_length, line_length, "DS0000007;CAT;VS;F1;;0;\n");
    const std::string fct = "         DFHFCT TYPE=FILE,\n         DATASET=F1,\n         DSNAME=DS0000007\n"
                            "         DFHFCT TYPE=FINAL\n";
    run_options limited;
    // Only the standard descriptors reach trel.
    limited.wrapper = shell_wrapper(
        "exec /usr/bin/prlimit --nofile=4 \"$0\" \"$@\" 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&- 10>&- 11>&- 12>&-");
    for (int run = 0; run < 20; ++run) {
        expect_run({.name = "run " + std::to_string(run),
                    .files = {{"in.map", map}, {"fct.tab", fct}},
                    .args = {"-i", "in.map", "-V", "fct.tab", "-o", "x.map"},
                    .results = {{"x.map", want}},
                    .options = limited});
    }
}

const std::string input_changed =
    "mmap(): input file changed while it was read\n" +
    banner("FM0023(S) ERROR accessing input file in.map, errno=5. Command aborted.");

// A map cut short while the run has it mapped ends the run, with no output
// map, however far the run had got.
TEST(ParallelOrder, MapCutShortWhileReadEndsTheRun)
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
        EXPECT_EQ(r.err, input_changed);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(dir.list(), files);
    }
}

// A map written over in place, at the same size, while the run has it:
// the run gives the result of the map as it was, or ends without one; it
// never mixes the old text with the new.
TEST(ParallelOrder, MapWrittenOverWhileReadGivesTheOldResultOrNone)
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
            EXPECT_EQ(r.err, input_changed);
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
TEST(ParallelOrder, MapCutShortBeforeItIsParsed)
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
    EXPECT_EQ(r.err, input_changed);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
}

}  // namespace
