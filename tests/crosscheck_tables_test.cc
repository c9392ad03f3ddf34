// What the table-driven actions share, end to end and worked out from the
// documented behaviour alone: the order of the pairs, and how the actions
// are chosen on the command line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crosscheck_tables.h"

namespace {

TEST(CrosscheckIndex, TableOrderThenMapOrder)
{
    const int n = 3000;
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i) lines.push_back("DS" + std::to_string(i) + ";C;FS;/p/" + std::to_string(i) + ";;0;");
    for (int i = 0; i < n; i += 10)
        lines.push_back("DS" + std::to_string(i) + ";D;FS;/q/" + std::to_string(i) + ";;0;");
    std::string map;
    for (const auto& l : lines) map += l + "\n";

    std::string csd;
    std::string gdg;
    std::string listing;
    std::vector<std::string> vsam_out = lines;
    std::vector<std::string> gdg_out = lines;
    for (int i = n - 1; i >= 0; i -= 3) {
        const std::string ds = "DS" + std::to_string(i);
        csd += "  FILE(F" + std::to_string(i) + ")\n  DSNAME(" + ds + ")\n";
        gdg += ds + " " + std::to_string(i % 100) + "\n";
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (lines[k].compare(0, ds.size() + 1, ds + ";") != 0) continue;
            const bool second = k >= static_cast<std::size_t>(n);
            listing += entry(ds, second ? "D" : "C", "FS", (second ? "/q/" : "/p/") + std::to_string(i));
            vsam_out[k] = ds + (second ? ";D;VS;F" : ";C;VS;F") + std::to_string(i) + ";;0;";
            gdg_out[k] =
                ds + (second ? ";D;FS;/q/" : ";C;FS;/p/") + std::to_string(i) + ";;" + std::to_string(i % 100) + ";";
        }
    }
    std::string vsam_map;
    for (const auto& l : vsam_out) vsam_map += l + "\n";
    std::string gdg_map;
    for (const auto& l : gdg_out) gdg_map += l + "\n";
    expect_runs({
        {"CEDA table",
         {{"in.map", map}, {"t.csd", csd}},
         cargs({"-p", "-o", "out.map"}),
         search_header() + listing + rule,
         "",
         0,
         {{"out.map", vsam_map}}},
        {"GDG table",
         {{"in.map", map}, {"t.gdg", gdg}},
         gargs({"-p", "-o", "out.map"}),
         search_header() + listing + rule,
         "",
         0,
         {{"out.map", gdg_map}}},
    });
}

TEST(CrosscheckDispatch, OptionsChooseOneTableActionOrAreRefused)
{
    const std::string map = "A.B.C;CAT1;FS;/u/abc;;0;\n";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"in.map", map}, {"t.fct", "F DFHFCT\n DATASET=X\n DSNAME=A.B.C\n"}, {"old.map", ""}};
    const std::string unexpected = "(S) ERROR: unexpected option ";
    const std::vector<trel_case> cases = {
        {"-V then -v",
         files,
         {"-i", "in.map", "-V", "t.fct", "-v", "t.fct"},
         usage_msg(156, unexpected + "-v\n"),
         "",
         2},
        {"-v then -V",
         files,
         {"-i", "in.map", "-v", "t.fct", "-V", "t.fct"},
         usage_msg(157, unexpected + "-V\n"),
         "",
         2},
        {"-t then -V", files, {"-i", "in.map", "-t", "FS", "-V", "t.fct"}, usage_msg(157, unexpected + "-V\n"), "", 2},
        {"-V then -t", files, {"-i", "in.map", "-V", "t.fct", "-t", "FS"}, usage_msg(162, unexpected + "-t\n"), "", 2},
        {"-N then -G", files, {"-i", "in.map", "-N", "t.fct", "-G", "5"}, usage_msg(182, unexpected + "-G\n"), "", 2},
        {"-K then -N", files, {"-i", "in.map", "-K", "-N", "t.fct"}, usage_msg(158, unexpected + "-N\n"), "", 2},
        {"-N then -r",
         files,
         {"-i", "in.map", "-N", "t.fct", "-r", "t.fct"},
         usage_msg(159, unexpected + "-r\n"),
         "",
         2},
        {"-r then -K", files, {"-i", "in.map", "-r", "t.fct", "-K"}, usage_msg(155, unexpected + "-K\n"), "", 2},
        {"-d then -K", files, {"-i", "in.map", "-d", "A", "-K"}, usage_msg(155, unexpected + "-K\n"), "", 2},
        {"-V with -n", files, {"-i", "in.map", "-V", "t.fct", "-n"}, help_hint, "", 2},
        {"-K with -p", files, {"-i", "in.map", "-K", "-P", "-p"}, usage_msg(188, unexpected + "-p\n"), "", 2},
        {"-K with -P", files, {"-i", "in.map", "-n", "-K", "-P"}, usage_msg(189, unexpected + "-P\n"), "", 2},
        {"-K with -n", files, {"-i", "in.map", "-K", "-n"}, usage_msg(190, unexpected + "-n\n"), "", 2},
        {"-V with -y and -x",
         files,
         {"-i", "in.map", "-y", "-V", "t.fct", "-x"},
         usage_msg(186, unexpected + "-x\n"),
         "",
         2},
        {"-N with -y and -n",
         files,
         {"-i", "in.map", "-N", "t.fct", "-y", "-n"},
         usage_msg(187, unexpected + "-y\n"),
         "",
         2},
        {"-e with -P in VSAM",
         files,
         {"-i", "in.map", "-V", "t.fct", "-e", "-P"},
         usage_msg(185, unexpected + "-P\n"),
         "",
         2},
        {"-e with -P before the FILE_CHECK checks",
         files,
         {"-i", "in.map", "-K", "-e", "-P"},
         usage_msg(185, unexpected + "-P\n"),
         "",
         2},
        {"no input map",
         files,
         {"-V", "t.fct"},
         help_hint,
         msg(191, "(S) ERROR: Input File_Map not specified. Command aborted."),
         2},
        {"-o naming an existing file",
         files,
         {"-i", "in.map", "-o", "old.map", "-K", "-p"},
         help_hint,
         msg(154,
             "(S) ERROR.Filemap name specified with -o option already exists. Specify unique output filemap name "
             "with -o option. Command aborted."),
         2},
        {"an empty -R",
         files,
         {"-i", "in.map", "-r", "t.fct", "-R", ""},
         "",
         msg(161, "(S) ERROR:Directory Pathname must be specified with -R command option. Command aborted."),
         2},
        {"-K with -e and -o runs the check and writes nothing",
         files,
         {"-i", "in.map", "-K", "-e", "-o", "new.map"},
         "",
         "",
         0,
         {{"new.map", std::nullopt}}},
        {"-R has no effect in the VSAM action",
         files,
         {"-i", "in.map", "-R", "props", "-V", "t.fct", "-o", "new.map"},
         "",
         "",
         0,
         {{"new.map", "A.B.C;CAT1;VS;X;;0;\n"}}},
        {"-h in a valid VSAM run",
         files,
         {"-h", "-i", "in.map", "-V", "t.fct", "-P"},
         change_header() + entry("A.B.C", "CAT1", "VS", "X") + rule,
         "",
         0},
    };
    expect_runs(cases);
}

}  // namespace
