// The order of what a run reports: the map's messages first, in line order,
// then the table's, though the table is parsed at the same time as the map;
// and a map or table large enough to be cut into pieces that are parsed at
// once reports exactly what a reader of one line at a time would: the same
// messages in the same order, the same first fatal line, the same output.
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

#include "large_map.h"
#include "listing.h"
#include "run_trel.h"

namespace {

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

TEST(ReportOrder, MapMessagesInLineOrder)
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

TEST(ReportOrder, TableMessagesFollowTheMapWarnings)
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
TEST(ReportOrder, TableLinesReadInPieces)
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
TEST(ReportOrder, DescriptorLimitGivesOneOutcome)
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

const std::string bad_map_line = banner("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 1.");

struct order_case {
    const char* name;
    std::vector<std::string> options;  // after -i in.map, with t.tab as the table
    std::string table;
    std::string err;  // after the map's warning
    int status;
};

TEST(ReportOrder, TableMessagesFollowTheMapMessages)
{
    const std::vector<order_case> cases = {
        {"FCT table", {"-V", "t.tab"},
         "         DFHFCT TYPE=FILE,DATASET=F1,\n               DSNAME=A.B\n",
         banner("FM0055(S) Missing DATASET parameter in FCT Table prior to the macro . Command aborted."), 2},
        {"CEDA table", {"-v", "t.tab"}, "FILE(F1)\nFILE(F2)\n",
         banner("FM0045(S) Invalid entry in VSAM Table, line 2, FILE(F2. Command aborted."), 2},
        {"GDG table", {"-N", "t.tab"}, "A.B 12\nNOSEPARATOR\n",
         banner("FM0068(W) WARNING: Invalid GDG entry in the input GDG_Table at line 2."), 1},
        {"record descriptor table", {"-r", "t.tab", "-R", "."}, "A.B F 80\n\n",
         banner("FM0120(S) ERROR:Missing dataset name in Record Descriptor Table at line 2. Command aborted."), 2},
        {"table that is not there", {"-N", "missing.tab"}, "",
         "fopen(): No such file or directory\n" +
             banner("FM0065(S) ERROR accessing input file missing.tab for GDG, errno=2. Command aborted."),
         2},
    };
    for (const auto& c : cases)
        expect_run({c.name, {{"in.map", "broken\nA.B;CAT;FS;/a/b;;0;\n"}, {"t.tab", c.table}},
                    joined({"-i", "in.map"}, c.options), "", bad_map_line + c.err, c.status});
}

// A map that ends the run leaves nothing of the table to be seen, however
// far its reading had gone.
TEST(ReportOrder, FatalMapErrorHidesTheTable)
{
    std::string map;
    for (int i = 0; i < 50000; ++i)
        map += "DS" + std::to_string(i) + ";CAT;FS;/d/f" + std::to_string(i) + ";;0;\n";
    map += "LAST;CAT;FSXX;/x;;0;\n";
    const std::vector<std::vector<std::string>> runs = {
        {"-N", "t.tab"}, {"-V", "t.tab"}, {"-v", "t.tab"}, {"-r", "t.tab", "-R", "."}, {"-K", "-x", "-y"}};
    for (const auto& options : runs)
        expect_run({options[0], {{"in.map", map}, {"t.tab", "NOSEPARATOR\n"}}, joined({"-i", "in.map"}, options), "",
                    banner("FM0035(S) ERROR dataset type FSXX exceedes the limit of 3. Command aborted."), 2});
}

// The change of -F may be begun while the map is read; what it reports
// still comes after the map's warnings, and a map that ends the run leaves
// nothing of it to be seen.
TEST(ReportOrder, ChangeMessagesFollowTheMapMessages)
{
    std::string map = "broken\n";
    for (int i = 0; i < 30000; ++i)
        map += "DS" + std::to_string(i) + ".X;CAT;FS;/d/f" + std::to_string(i) + ";;0;\n";
    const std::string short_name = "LAST;CAT;FS;/x;;0;\n";
    struct change_case {
        const char* name;
        std::string tail;  // after the generated lines
        std::string value;
        std::string err;  // after the map's warning
        int status;
    };
    const std::vector<change_case> cases = {
        {"a qualifier missing late", short_name, "/n/%{D2}",
         banner("FM0107(S) ERROR:Specified dataset field %{D2} does not exist for dataset LAST. Command aborted."),
         2},
        {"a value that is no template", short_name, "/n/%{Q1}",
         banner("FM0098(S) ERROR:Invalid field specification in command option /n/%{Q1}. Command aborted."), 2},
        {"a fatal line in the map", "LAST;CAT;FSXX;/x;;0;\n", "/n/%{D2}",
         banner("FM0035(S) ERROR dataset type FSXX exceedes the limit of 3. Command aborted."), 2},
    };
    for (const auto& c : cases)
        expect_run({c.name, {{"in.map", map + c.tail}}, {"-i", "in.map", "-F", c.value, "-o", "out.map"}, "",
                    bad_map_line + c.err, c.status, {{"out.map", std::nullopt}}});
}

}  // namespace
