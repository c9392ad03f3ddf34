// The FILTER action end to end where the other suites leave gaps: the steps
// in one run, the order of the length checks, and the corners of the template
// passes (what the reference pass skips, values ending inside a reference, a
// "%" in the names), with the whole standard output, standard error, exit
// status and the files left in the directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "listing.h"
#include "run_trel.h"

namespace {

// The banner of a numbered message.
std::string fm(int number, const std::string& text)
{
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "FM%04d", number);
    return banner(prefix + text);
}

std::string row(const std::string& ds, const std::string& cat, const std::string& type, const std::string& path,
                const std::string& rp, const std::string& num)
{
    return ds + ";" + cat + ";" + type + ";" + path + ";" + rp + ";" + num + ";\n";
}

const std::string payroll_map = row("PROD.PAYROLL.MASTER", "MASTERCAT", "FS", "/u01/data/file.dat", "", "0") +
                                row("SYS1.PROCLIB", "__LIB", "FS", "/lib/proclib", "", "0") +
                                row("GDG.BASE", "CAT2", "FS", "/gdg/base", "", "3");
const std::string no_match_151 = fm(151, "(W) WARNING:No matching entries found in in.map.");

TEST(CrosscheckFilter, StepsRunInOrderAndReport)
{
    expect_runs({
        {"every step in its order, the listing before the change", payroll_map,
         {"-p", "-c", "MASTER", "-T", "VS", "-D", "%{D3}.%{d1}", "-F", "/n/%{f3}", "-P", "-n", "-o", "out.map"},
         search_listing(plain_line("PROD.PAYROLL.MASTER", "MASTERCAT", "FS", "/u01/data/file.dat")) +
             change_listing(plain_line("MASTER.prod", "MASTERCAT", "VS", "/n/file.dat")) + selected_listing(dataset_gdg_line("MASTER.prod", "0")),
         "", 0,
         row("MASTER.prod", "MASTERCAT", "VS", "/n/file.dat", "", "0") +
             row("SYS1.PROCLIB", "__LIB", "FS", "/lib/proclib", "", "0") +
             row("GDG.BASE", "CAT2", "FS", "/gdg/base", "", "3")},
        {"the warning names the input map as given", payroll_map, {"-p", "-i", "./in.map", "-d", "NOPE"},
         search_listing(""), fm(130, "(W) WARNING: No matching entries found in input filemap ./in.map."), 1, {}},
        {"no value is judged while nothing is selected", payroll_map,
         {"-d", "NOPE", "-C", "ABCDEFGHIJK", "-D", "%{X1}", "-F", "%{D*}%{D*}", "-G", "00042", "-o", "out.map"}, "", "",
         0, payroll_map},
        {"-n sees a renamed dataset", payroll_map, {"-d", "PROD", "-D", "NEW.NAME", "-n", "-o", "out.map"},
         selected_listing(""), no_match_151, 1, {}},
        {"-n sees a new class", payroll_map, {"-t", "GDG", "-T", "FS", "-n", "-o", "out.map"}, selected_listing(""),
         no_match_151, 1, {}},
        {"an empty type column", row("NOTYPE", "C", "", "/n", "", "0"), {"-p"},
         search_listing("NOTYPE                                          C                /n\n"), "", 0, {}},
    });
}

TEST(CrosscheckFilter, LengthChecksInStepOrder)
{
    // -d E2 selects E2 and E21.
    const std::string map = row("E1", "CAT", "FS", "/e1", "", "0") + row("E2", "MASTERCAT", "FS", "/t/e2", "", "0") +
                            row("E21", "MASTERCAT", "FS", "/t/e21", "", "0");
    const std::string e1 = row("E1", "CAT", "FS", "/e1", "", "0");
    const std::string d64(64, 'D');
    const std::string f1025 = "/" + std::string(1024, 'f');
    const std::string f1024 = "/" + std::string(1023, 'f');
    expect_runs({
        {"-D at the limit", map, {"-d", "E2", "-D", d64, "-o", "out.map"}, "", "", 0,
         e1 + row(d64, "MASTERCAT", "FS", "/t/e2", "", "0") + row(d64, "MASTERCAT", "FS", "/t/e21", "", "0")},
        {"-F at the limit", map, {"-d", "E2", "-F", f1024, "-o", "out.map"}, "", "", 0,
         e1 + row("E2", "MASTERCAT", "FS", f1024, "", "0") + row("E21", "MASTERCAT", "FS", f1024, "", "0")},
        {"-C is checked before -F", map, {"-d", "E2", "-F", f1025, "-C", "ABCDEFGHIJK", "-o", "out.map"}, "",
         fm(94, "(S) ERROR Catalog Name ABCDEFGHIJK exceedes the limit of 10. Command aborted."), 2, {}},
        {"-F is checked before -G", map, {"-d", "E2", "-G", "00042", "-F", f1025, "-o", "out.map"}, "",
         fm(95, "(S) ERROR mapped pathname " + f1025 + " exceedes the limit of 1024. Command aborted."), 2, {}},
        {"the length is checked before the template", map, {"-d", "E2", "-D", "%{X1}" + std::string(60, 'x')}, "",
         fm(79, "(S) ERROR dataset name %{X1}" + std::string(60, 'x') + " exceedes the limit of 64. Command aborted."),
         2, {}},
    });
}

// One entry and a -D or -F value: the entry's new line or the run's end.
struct template_case {
    std::string name;
    std::string dataset;
    std::string path;
    std::vector<std::string> args;
    std::string written;  // the new line, or empty when the run ends with the message
    std::string message;  // the numbered text of the banner
};

void run_template_cases(const std::vector<template_case>& cases)
{
    for (const template_case& c : cases) {
        trel_case run{c.name, {{"in.map", row(c.dataset, "CAT", "FS", c.path, "", "0")}},
                      joined({"-i", "in.map", "-o", "out.map"}, c.args), "", "", 0};
        if (c.message.empty()) {
            run.results = {{"out.map", c.written}};
        } else {
            run.err = banner(c.message);
            run.status = 2;
            run.listings = {{".", {"in.map"}}};
        }
        expect_run(run);
    }
}

std::string new_line(const std::string& ds, const std::string& path)
{
    return row(ds, "CAT", "FS", path, "", "0");
}

std::string absent(int number, const char* kind, const std::string& ref, const std::string& ds)
{
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "FM%04d", number);
    return prefix + std::string("(S) ERROR:Specified ") + kind + " field " + ref + " does not exist for dataset " +
           ds + ". Command aborted.";
}

std::string bad_field(int number, const std::string& value, bool in)
{
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "FM%04d", number);
    return prefix + std::string("(S) ERROR:Invalid field specification in command option ") + (in ? "in " : "") +
           value + ". Command aborted.";
}

std::string bad_number(int number, const std::string& shown)
{
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "FM%04d", number);
    return prefix + std::string("(S) ERROR: ") + shown + " invalid field number. Command aborted.";
}

const std::string pm = "PROD.PAYROLL.MASTER";
const std::string pf = "/u01/data/file.dat";
const std::string q32 = "A.B.C.D.E.F.G.H.I.J.K.L.M.N.O.P.Q.R.S.T.U.V.W.X.Y.Z.1.2.3.4.5.6";

TEST(CrosscheckFilter, DatasetTemplateCorners)
{
    run_template_cases({
        {"the 32nd qualifier", q32, pf, {"-D", "%{D32}"}, new_line("6", pf), ""},
        {"an empty dataset name has one empty qualifier", "", pf, {"-D", "X%{D1}Y"}, new_line("XY", pf), ""},
        {"and no second one", "", pf, {"-D", "%{D2}"}, "", absent(86, "dataset", "%{D2}", "")},
        {"a % inside a value stays text", "A%B.C", "/a%b", {"-D", "%{D1}.%{f1}"}, new_line("A%B.a%b", "/a%b"), ""},
        {"the search for the closing brace passes a %{", pm, pf, {"-D", "%{D1_%{X1}"}, new_line("PROD", pf), ""},
        {"a % and the character after it are passed over", pm, pf, {"-D", "%%{X1}"}, "",
         bad_field(84, "%%{X1}", true)},
        {"a number is not read behind %%{", pm, pf, {"-D", "%%{D99}"}, "", bad_field(84, "%%{D99}", true)},
        {"the value ends after the letter", pm, pf, {"-D", "A%{D"}, "", bad_number(83, "0")},
        {"no closing brace and a bad number", pm, pf, {"-D", "%{D50"}, "", bad_number(83, "50")},
        {"star as letter", pm, pf, {"-D", "%{*}"}, "", bad_field(82, "%{*}", false)},
    });
}

TEST(CrosscheckFilter, PathTemplateCorners)
{
    std::string sixteen;
    std::string ab16;
    for (int i = 0; i < 16; ++i) {
        sixteen += "%{f1}";
        ab16 += "ab";
    }
    run_template_cases({
        {"sixteen references", pm, "/AB", {"-F", sixteen}, new_line(pm, ab16), ""},
        {"a lowered component spares $", pm, "/X/$ABC.D", {"-F", "/%{f2}"}, new_line(pm, "/$ABC.d"), ""},
        {"a % in the whole pathname", "A%B.C", "/A%B/C", {"-F", "/x%{f*}"}, new_line("A%B.C", "/x/a%b/c"), ""},
        {"a % in the whole dataset name", "A%B.C", "/p", {"-F", "/x/%{d*}"}, new_line("A%B.C", "/x/a%b/c"), ""},
        {"a whole name hidden before the closing brace", pm, pf, {"-F", "%{f1%{F*}"}, new_line(pm, "u01"), ""},
        {"a reference behind a star is read", pm, pf, {"-F", "%{F*x%{X1}"}, "", bad_field(98, "%{F*x%{X1}", false)},
        {"the value ends after the brace", pm, pf, {"-F", "/%{"}, "", bad_field(98, "/%{", false)},
        {"the value is a brace alone", pm, pf, {"-F", "%{"}, "", bad_field(98, "%{", false)},
        {"the value ends after the letter", pm, pf, {"-F", "/%{F"}, "", bad_number(103, "0")},
        {"the value ends after the star", pm, pf, {"-F", "/%{F*"}, "", bad_field(104, "/%{F*", true)},
        {"dot after the star", pm, pf, {"-F", "%{F*.x}"}, "", bad_field(104, "%{F*.x}", true)},
        {"a bad letter beside a whole name", pm, pf, {"-F", "%{D*}/%{X1}"}, "", bad_field(98, "%{D*}/%{X1}", false)},
        {"a seventeenth reference may be a whole name", pm, pf, {"-F", sixteen + "%{F*}"}, "",
         bad_field(97, sixteen + "%{F*}", false)},
        {"the built path at the limit", pm, "/" + std::string(511, 'c'), {"-F", "/%{f1}/%{f1}"},
         new_line(pm, "/" + std::string(511, 'c') + "/" + std::string(511, 'c')), ""},
        {"an empty dataset name as a path", "", pf, {"-F", "/x/%{D*}"}, new_line("", "/x/"), ""},
    });
}

TEST(CrosscheckFilter, DatasetAndPathTogether)
{
    run_template_cases({
        {"the whole name takes the qualifiers as read", pm, pf, {"-D", "NEW.NAME", "-F", "/x/%{d*}"},
         new_line("NEW.NAME", "/x/prod/payroll/master"), ""},
        {"an upper-cased variable qualifier stays upper", "&env..X", pf, {"-D", "%{D1}Y", "-F", "/%{d1}"},
         new_line("&ENV.Y", "/${ENV}"), ""},
        {"-D is checked before -F", pm, pf, {"-F", "%{X1}", "-D", "%{Y1}"}, "", bad_field(82, "%{Y1}", false)},
    });
}

}  // namespace
