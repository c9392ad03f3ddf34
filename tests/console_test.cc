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
    const std::string blanks = "                                                                                      ";
    ASSERT_EQ(blanks.size(), 86u);
    const std::string text = "FM0191(S) ERROR: Input File_Map not specified. Command aborted.";
    ASSERT_EQ(banner(text), blanks + "\n  ** " + text + " **  \n" + blanks + "\n");
    expect_run({"-p without -i", {}, {"-p"}, help_hint, banner(text), 2});
}

TEST(Usage, HelpHintAndFullUsage)
{
    expect_run({"no arguments", {}, {}, "\nFM0022(I) For help: trel -h\n\n", "", 0});
    ASSERT_EQ(full_usage, "\nFM0009(I) Usage:\n\nTo make changes to entries:\n"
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
    expect_run({"-h", {}, {"-h"}, full_usage, "", 2});
}

// --help tells what every option does, the environment and the exit
// statuses, and where the manual is; the usage that -h and the refusals
// print stays as it was.
TEST(Usage, LongHelpNamesEveryOption)
{
    expect_run({"--help", {}, {"--help"}, long_help, "", 0});
    for (char letter : std::string("ioVvNrRKtcdfgTCDFGepPnxyhaw")) {
        SCOPED_TRACE(letter);
        EXPECT_NE(long_help.find(std::string("\n  -") + letter + " "), std::string::npos);
    }
    for (const char* word : {"\n  --help ", "\n  --version ", "\n  ORVHOME ", "\n  NLSPATH ", "\n  LANG, LC_ALL ",
                             "\n  TREL_THREADS ", "\n  TREL_PIECES ", "\nExit status:\n  0 ", "\n  1 ", "\n  2 ",
                             "\nSee trel(1).\n"}) {
        SCOPED_TRACE(word);
        EXPECT_NE(long_help.find(word), std::string::npos);
    }
    EXPECT_TRUE(long_help.ends_with("\n\nSee trel(1).\n"));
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

// The trace with the source line of each trace point left out, the report
// lines between them kept.
std::string masked(const std::string& out)
{
    static const std::regex prefix(R"(^trel:\([1-9][0-9]*\) )");
    std::string text;
    for (const auto& line : lines_of(out))
        text += std::regex_replace(line, prefix, "trel:(N) ", std::regex_constants::format_first_only) + "\n";
    return text;
}

std::string t(const std::string& text)
{
    return "trel:(N) " + text + "\n";
}

std::string options_read(const std::vector<std::string>& args)
{
    std::string text = t("orv_get_params debug trace on");
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i].size() == 2 && args[i][0] == '-')
            text += t("orv_get_params option " + args[i]);
    }
    return text;
}

std::string map_loaded(int entries)
{
    return t("main begin") + t("main calling orv_load_file_map") + t("orv_load_file_map begin, file in.map") +
           t("orv_initialize_list begin") + t("orv_initialize_list return OK") + t("orv_lock_filemap begin") +
           t("orv_lock_filemap return OK") + t("orv_unlock_filemap begin, h_locked=1") +
           t("orv_unlock_filemap return OK") + t("orv_load_file_map return OK, " + std::to_string(entries) + " entries") +
           t("main after calling orv_load_file_map");
}

std::string traced_rule()
{
    return t("printline begin") + rule + t("printline return OK");
}

std::string traced_header(const std::string& name, const std::string& first, const std::string& second)
{
    return t(name + " begin") + "\n" + first + second + traced_rule() + t(name + " return OK");
}

const std::string columns = "\t\tDataSet Name\t\t\tCatalog    Type  Mapped Name\n";

std::string traced_entry(const std::string& dataset, const std::string& line)
{
    return t("print_entry_line begin, dataset " + dataset) + line + t("print_entry_line return OK");
}

std::string conversion(const std::string& name, const std::string& from, const std::string& to)
{
    const bool in_place = name.rfind("change_case_", 0) == 0;
    return t(name + " begin, " + (in_place ? "text " : "qualifier ") + from) +
           t(name + " return OK, " + (in_place ? "text " : "") + to);
}

std::string map_written()
{
    return t("main calling orv_write_file_map") + t("orv_write_file_map begin, file out.map") +
           t("orv_write_file_map return OK") + t("main after calling orv_write_file_map");
}

struct whole_trace_case {
    const char* name;
    std::string map;
    std::vector<std::string> args;  // "-a" first
    std::string out;
    std::string written;  // out.map
    std::string table = "";  // g.tab
};

// Every operation prints its lines in the order it is reached, between the
// report lines it writes.
TEST(Trace, WholeTraceOfSmallRuns)
{
    const std::string two = "A.B;CAT;FS;/a/b;;0;\nG.D;CAT;FS;/g/h;;3;\nL.X;__LIB;FS;/l;;0;\n";
    const std::string variable = "P.Q&ENV.R;CAT;FS;/U/$HOME/x;;0;\n";
    const std::vector<std::string> fields = {"-a", "-i", "in.map", "-p", "-d", ".", "-D", "%{D1}.%{d2}",
                                             "-F", "/N/%{F2}/%{d1}", "-P", "-o", "out.map"};
    const std::vector<std::string> whole_d = {"-a", "-i", "in.map", "-F", "/d/%{D*}", "-n", "-o", "out.map"};
    const std::vector<std::string> whole_f = {"-a", "-i", "in.map", "-F", "%{f*}", "-o", "out.map"};
    const std::vector<std::string> variables = {"-a", "-i", "in.map", "-F", "/x/%{D2}/%{d2}", "-o", "out.map"};
    const std::vector<std::string> gdg = {"-a", "-i", "in.map", "-N", "g.tab", "-p", "-o", "out.map"};
    auto parsed = [](const std::vector<std::string>& args, const char* action) {
        return options_read(args) + t(std::string("orv_get_params action ") + action) + t("orv_get_params return OK");
    };
    auto prepared = [](char option, const std::string& value, const std::vector<std::string>& references,
                       const std::string& format) {
        std::string text = t(std::string("prepare begin, -") + option + " value " + value) +
                           t(std::string("parse_field_references begin, -") + option);
        int count = 0;
        for (const auto& r : references) {
            text += t("parse_field_references " + r);
            count += r.rfind("reference ", 0) == 0;
        }
        text += t("parse_field_references return OK, " + std::to_string(count) + " references") +
                t(std::string("build_format_string begin, -") + option) +
                t("build_format_string return OK, format " + format) +
                t("prepare return OK, format " + format + ", " + std::to_string(count) + " references");
        return text;
    };
    auto resolved = [](char option, const std::string& conversions) {
        return t(std::string("resolve_field_references begin, -") + option + ", 2 references") + conversions +
               t("resolve_field_references return OK");
    };
    const std::string search_header_traced =
        traced_header("print_search_header", "\t\t\tList of matching entries\n", columns);

    const std::vector<whole_trace_case> cases = {
        {"ListingsAndFieldReferences", two, fields,
         parsed(fields, "FILTER") + map_loaded(3) + t("main action FILTER") + t("main calling orv_search_filemap") +
             t("orv_search_filemap begin") + search_header_traced +
             traced_entry("A.B", plain_line("A.B", "CAT", "FS", "/a/b")) +
             traced_entry("G.D", gdg_line("G.D", "CAT", "/g/h", "3")) + traced_rule() +
             t("orv_search_filemap return OK") + t("main after calling orv_search_filemap") +
             t("main calling orv_update_filemap") + t("orv_update_filemap begin") +
             t("orv_update_filemap changing A.B") + t("rebuild_dataset_name begin") +
             prepared('D', "%{D1}.%{d2}", {"reference D1", "reference d2"}, "%s.%s") +
             resolved('D', conversion("change_case_upper", "A", "A") + conversion("change_case_lower", "B", "b")) +
             t("rebuild_dataset_name new dataset A.b") + t("rebuild_dataset_name return OK") +
             t("rebuild_pathname begin") +
             prepared('F', "/N/%{F2}/%{d1}", {"reference F2", "reference d1"}, "/N/%s/%s") +
             resolved('F', conversion("change_case_upper", "b", "B") + conversion("change_case_lower", "A", "a")) +
             t("rebuild_pathname new pathname /N/B/a") + t("rebuild_pathname return OK") +
             t("orv_update_filemap changing G.D") + t("rebuild_dataset_name begin") +
             resolved('D', conversion("change_case_upper", "G", "G") + conversion("change_case_lower", "D", "d")) +
             t("rebuild_dataset_name new dataset G.d") + t("rebuild_dataset_name return OK") +
             t("rebuild_pathname begin") +
             resolved('F', conversion("change_case_upper", "h", "H") + conversion("change_case_lower", "G", "g")) +
             t("rebuild_pathname new pathname /N/H/g") + t("rebuild_pathname return OK") +
             t("orv_update_filemap return OK") + t("main after calling orv_update_filemap") +
             t("main calling orv_print_changes") + t("orv_print_changes begin") +
             traced_header("print_change_header", "\t\t\tList of modified entries\n", columns) +
             traced_entry("A.b", plain_line("A.b", "CAT", "FS", "/N/B/a")) +
             traced_entry("G.d", gdg_line("G.d", "CAT", "/N/H/g", "3")) + traced_rule() +
             t("orv_print_changes return OK") + t("main after calling orv_print_changes") + map_written() +
             t("end main action FILTER") + t("main return OK"),
         "A.b;CAT;FS;/N/B/a;;0;\nG.d;CAT;FS;/N/H/g;;3;\nL.X;__LIB;FS;/l;;0;\n"},

        {"WholeDatasetNameAndGdgListing", variable, whole_d,
         parsed(whole_d, "FILTER") + map_loaded(1) + t("main action FILTER") + t("main calling orv_update_filemap") +
             t("orv_update_filemap begin") + t("orv_update_filemap changing P.Q&ENV.R") + t("rebuild_pathname begin") +
             prepared('F', "/d/%{D*}", {"whole name D*"}, "/d/%s") + t("build_whole_name begin, %{D*}") +
             conversion("change_case_upper", "P", "P") + conversion("cnv_variable_in_dataset", "Q&ENV.R", "Q${ENV}R") +
             t("build_whole_name return OK, P/Q${ENV}R") + t("rebuild_pathname new pathname /d/P/Q${ENV}R") +
             t("rebuild_pathname return OK") + t("orv_update_filemap return OK") +
             t("main after calling orv_update_filemap") + t("main calling orv_print_dataset_gdg") +
             t("orv_print_dataset_gdg begin") +
             traced_header("print_dataset_gdg_header", "\t\t\tList of selected entries\n",
                           "\t\tDataSet Name\t\t\tGDG Number\n") +
             dataset_gdg_line("P.Q&ENV.R", "0") + traced_rule() + t("orv_print_dataset_gdg return OK") +
             t("main after calling orv_print_dataset_gdg") + map_written() + t("end main action FILTER") +
             t("main return OK"),
         "P.Q&ENV.R;CAT;FS;/d/P/Q${ENV}R;;0;\n"},

        {"WholePathname", variable, whole_f,
         parsed(whole_f, "FILTER") + map_loaded(1) + t("main action FILTER") + t("main calling orv_update_filemap") +
             t("orv_update_filemap begin") + t("orv_update_filemap changing P.Q&ENV.R") + t("rebuild_pathname begin") +
             prepared('F', "%{f*}", {"whole name f*"}, "%s") + t("build_whole_name begin, %{f*}") +
             conversion("change_case_lower", "/U/$HOME/x", "/u/$HOME/x") + t("build_whole_name return OK, /u/$HOME/x") +
             t("rebuild_pathname new pathname /u/$HOME/x") + t("rebuild_pathname return OK") +
             t("orv_update_filemap return OK") + t("main after calling orv_update_filemap") + map_written() +
             t("end main action FILTER") + t("main return OK"),
         "P.Q&ENV.R;CAT;FS;/u/$HOME/x;;0;\n"},

        {"VariablesInFieldReferences", variable, variables,
         parsed(variables, "FILTER") + map_loaded(1) + t("main action FILTER") + t("main calling orv_update_filemap") +
             t("orv_update_filemap begin") + t("orv_update_filemap changing P.Q&ENV.R") + t("rebuild_pathname begin") +
             prepared('F', "/x/%{D2}/%{d2}", {"reference D2", "reference d2"}, "/x/%s/%s") +
             resolved('F', conversion("cnv_variable_in_dataset", "Q&ENV.R", "Q${ENV}R") +
                               conversion("cnv_variable_in_dataset_for_lowercase_field", "Q&ENV.R", "q${ENV}r")) +
             t("rebuild_pathname new pathname /x/Q${ENV}R/q${ENV}r") + t("rebuild_pathname return OK") +
             t("orv_update_filemap return OK") + t("main after calling orv_update_filemap") + map_written() +
             t("end main action FILTER") + t("main return OK"),
         "P.Q&ENV.R;CAT;FS;/x/Q${ENV}R/q${ENV}r;;0;\n"},

        {"TableComparison", "A.B;CAT;FS;/a/b;;0;\nL.X;__LIB;FS;/l;;0;\n", gdg,
         parsed(gdg, "GDG") + map_loaded(2) + t("main action GDG") + t("main calling orv_load_gdgfile") +
             t("orv_load_gdgfile begin, file g.tab") + t("read_table_file begin, file g.tab") +
             t("read_table_file return OK, 6 bytes") + t("orv_load_gdgfile line 1: dataset A.B, number 5") +
             t("orv_load_gdgfile return OK, 1 entries") + t("main after calling orv_load_gdgfile") +
             t("main calling orv_compare_filemap_and_gdg") + t("orv_compare_filemap_and_gdg begin") +
             search_header_traced + traced_entry("A.B", plain_line("A.B", "CAT", "FS", "/a/b")) + traced_rule() +
             t("orv_compare_filemap_and_gdg return OK") + t("main after calling orv_compare_filemap_and_gdg") +
             t("main calling orv_update_filemap_for_gdg") + t("orv_update_filemap_for_gdg begin") +
             t("orv_update_filemap_for_gdg return OK, 1 updated") + t("main after calling orv_update_filemap_for_gdg") +
             map_written() + t("end main action GDG") + t("main return OK"),
         "A.B;CAT;FS;/a/b;;5;\nL.X;__LIB;FS;/l;;0;\n", "A.B 5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("in.map", c.map);
        if (!c.table.empty())
            dir.write("g.tab", c.table);
        auto r = run_trel(c.args, dir.path());
        EXPECT_EQ(masked(r.out), c.out);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(dir.read("out.map"), c.written);

        // Without -a the same reports and the same map.
        scratch_dir plain;
        plain.write("in.map", c.map);
        if (!c.table.empty())
            plain.write("g.tab", c.table);
        auto p = run_trel(std::vector<std::string>(c.args.begin() + 1, c.args.end()), plain.path());
        EXPECT_EQ(p.out, without_trace(r.out));
        EXPECT_EQ(p.err, "");
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(plain.read("out.map"), c.written);
    }
}

// The refusal of a value that a map field cannot hold comes as the option is
// read, with error number 17.
TEST(Trace, StoredValueRefusalShowsErrorNumber17)
{
    scratch_dir dir;
    dir.write("in.map", "A.B;CAT;FS;/a/b;;0;\n");
    auto r = run_trel({"-a", "-i", "in.map", "-C", "X;Y", "-p", "-o", "out.map"}, dir.path());
    EXPECT_EQ(masked(r.out), t("orv_get_params debug trace on") + t("orv_get_params option -i") +
                                 t("orv_get_params option -C") + t("print_err_msg begin errnum=17 severity=S") +
                                 t("print_err_msg return OK"));
    EXPECT_EQ(r.err, banner("FM0192(S) ERROR: Value X;Y of option -C cannot be stored in a File_Map field (no ';' "
                            "or line end). Command aborted."));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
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
