// The console conventions end to end: the banner's layout, the usage and the
// debug trace of -a with its unbuffered standard output.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "listing.h"
#include "run_trel.h"

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool is_trace(const std::string& line)
{
    return line.rfind("trel:(", 0) == 0;
}

// The text of the trace lines without their "trel:(N) " prefix.
std::vector<std::string> trace_of(const std::string& out)
{
    static const std::regex prefix(R"(^trel:\(([0-9]+)\) (.*)$)");
    std::vector<std::string> trace;
    for (const auto& line : lines_of(out)) {
        if (!is_trace(line))
            continue;
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, prefix)) << line;
        if (!m.empty()) {
            EXPECT_GT(std::stoi(m[1]), 0) << line;
            trace.push_back(m[2]);
        }
    }
    return trace;
}

std::string without_trace(const std::string& out)
{
    std::string rest;
    for (const auto& line : lines_of(out)) {
        if (!is_trace(line))
            rest += line + "\n";
    }
    return rest;
}

std::size_t position(const std::vector<std::string>& lines, const std::string& wanted)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == wanted)
            return i;
    }
    ADD_FAILURE() << "no line: " << wanted;
    return lines.size();
}

TEST(Banner, ThreeLinesAroundTheText)
{
    scratch_dir dir;
    auto r = run_trel({"-p"}, dir.path());
    const std::string blanks = "                                                                                      ";
    ASSERT_EQ(blanks.size(), 86u);
    EXPECT_EQ(r.err,
              blanks + "\n  ** FM0191(S) ERROR: Input File_Map not specified. Command aborted. **  \n" + blanks + "\n");
    EXPECT_EQ(r.err, banner("FM0191(S) ERROR: Input File_Map not specified. Command aborted."));
}

TEST(Usage, HelpHintAndFullUsage)
{
    scratch_dir dir;
    auto r = run_trel({}, dir.path());
    EXPECT_EQ(r.out, "\nFM0022(I) For help: trel -h\n\n");
    EXPECT_EQ(r.status, 0);

    r = run_trel({"-h"}, dir.path());
    EXPECT_EQ(r.out, "\nFM0009(I) Usage:\n\nTo make changes to entries:\n"
                     "trel [-c catalog] [-d DSN] [-D DSN] [-f filename] [-F filename]\n"
                     "\t[-g n] [-G n] -i File_Map1 [-o File_Map2] [-n|-p|-P]\n"
                     "\t[-t type] [-T type]\n\n"
                     "To erase entries:\n"
                     "trel [-c catalog] [-d DSN] -e [-f filename] [-g n] -i File_Map1\n"
                     "\t[-o File_Map2] [-p] [-t type]\n\n"
                     "To make changes using a VSAM table:\n"
                     "trel -i File_Map1 [-o File_Map2] [-p|-P]\n"
                     "\t{-V VSAM_Table | -v VSAM_Table}\n\n"
                     "To make changes using a GDG table:\n"
                     "trel -i File_Map1 -N GDG_Table [-o File_Map2] [-p|-P]\n\n"
                     "To make changes using a Record Descriptor table:\n"
                     "trel -i File_Map1 [-o File_Map2] [-p|-P] -r Record_Descriptor_Table\n"
                     "\t-R Directory_Pathname\n\n"
                     "To perform directory/file integrity check:\n"
                     "trel -i File_Map1 -K [-x|-y]\n\n");
    EXPECT_EQ(r.out, full_usage);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 2);
}

TEST(Trace, FilterRunNamesItsSteps)
{
    scratch_dir dir;
    dir.write("in.map", "A.B;CAT;FS;/a/b;;0;\n");
    auto r = run_trel({"-a", "-i", "in.map", "-p"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::string listing = search_listing(plain_line("A.B", "CAT", "FS", "/a/b"));
    // The trace adds lines and changes nothing else.
    EXPECT_EQ(without_trace(r.out), listing);

    auto trace = trace_of(r.out);
    ASSERT_FALSE(trace.empty());
    auto action = position(trace, "main action FILTER");
    auto load = position(trace, "main calling orv_load_file_map");
    auto search = position(trace, "main calling orv_search_filemap");
    auto after_search = position(trace, "main after calling orv_search_filemap");
    auto end = position(trace, "end main action FILTER");
    EXPECT_LT(load, action);
    EXPECT_LT(action, search);
    EXPECT_LT(search, after_search);
    EXPECT_LT(after_search, end);
    EXPECT_EQ(trace.back(), "main return OK");

    // The listing stands between the trace lines around its step.
    auto lines = lines_of(r.out);
    std::size_t first_rule = position(lines, std::string(79, '-'));
    std::size_t step = 0, after = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(") main calling orv_search_filemap") != std::string::npos)
            step = i;
        if (lines[i].find(") main after calling orv_search_filemap") != std::string::npos)
            after = i;
    }
    EXPECT_LT(step, first_rule);
    EXPECT_LT(first_rule, after);
}

TEST(Trace, WarningsEndWithNotOk)
{
    scratch_dir dir;
    dir.write("in.map", "BAD\nA.B;CAT;FS;/a/b;;0;\n");
    auto r = run_trel({"-i", "in.map", "-a", "-p"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, banner("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 1."));
    auto trace = trace_of(r.out);
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "main return NOK");
    for (const auto& line : trace)
        EXPECT_NE(line, "main return OK");
}

TEST(Trace, StartsWhereTheOptionIsParsed)
{
    scratch_dir dir;
    dir.write("in.map", "A.B;CAT;FS;/a/b;;0;\n");
    auto early = run_trel({"-a", "-i", "in.map", "-p"}, dir.path());
    auto late = run_trel({"-i", "in.map", "-p", "-a"}, dir.path());
    EXPECT_EQ(without_trace(early.out), without_trace(late.out));
    auto early_trace = trace_of(early.out);
    auto late_trace = trace_of(late.out);
    EXPECT_LT(late_trace.size(), early_trace.size());
    // From the end of parsing on, both runs trace the same.
    auto from_main = [](const std::vector<std::string>& t) {
        return std::vector<std::string>(t.begin() + position(t, "main calling orv_load_file_map"), t.end());
    };
    EXPECT_EQ(from_main(early_trace), from_main(late_trace));
    auto plain = run_trel({"-i", "in.map", "-p"}, dir.path());
    EXPECT_EQ(without_trace(early.out), plain.out);
}

TEST(Trace, BannersAppearInOrderWithTheTrace)
{
    scratch_dir dir;
    dir.write("in.map", "# one bad line\nBAD\nA.B;CAT;FS;/a/b;;0;\n");
    run_options merged;
    merged.merge_err = true;
    auto r = run_trel({"-a", "-i", "in.map", "-d", "NOPE", "-p"}, dir.path(), merged);
    EXPECT_EQ(r.status, 1);
    auto lines = lines_of(r.out);
    std::size_t warning = position(lines, "  ** FM0025(W) WARNING. Invalid Dataset Name in in.map at line 2. **  ");
    std::size_t no_match =
        position(lines, "  ** FM0130(W) WARNING: No matching entries found in input filemap in.map. **  ");
    std::size_t load_begin = lines.size(), load_end = lines.size(), search = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(") orv_load_file_map begin") != std::string::npos)
            load_begin = i;
        if (lines[i].find(") main after calling orv_load_file_map") != std::string::npos)
            load_end = i;
        if (lines[i].find(") main calling orv_search_filemap") != std::string::npos)
            search = i;
    }
    EXPECT_LT(load_begin, warning);
    EXPECT_LT(warning, load_end);
    EXPECT_LT(search, no_match);
    // The two rules of the empty listing come before its warning.
    std::size_t rules = 0;
    for (std::size_t i = 0; i < no_match; ++i)
        rules += lines[i] == std::string(79, '-');
    EXPECT_EQ(rules, 2u);
    // The run ends at the warning: after its banner only trace lines follow.
    ASSERT_LT(no_match + 1, lines.size());
    EXPECT_EQ(lines[no_match + 1], std::string(86, ' '));
    for (std::size_t i = no_match + 2; i < lines.size(); ++i)
        EXPECT_TRUE(is_trace(lines[i])) << lines[i];
}

TEST(Trace, RefusalIsTracedToo)
{
    scratch_dir dir;
    auto r = run_trel({"-a", "-t", "fs"}, dir.path());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(without_trace(r.out), "FM0164(S) ERROR: invalid -t type. Specify FS, VS, GDG or LIB\n" + help_hint);
    EXPECT_FALSE(trace_of(r.out).empty());
}

}  // namespace
