// The FILTER action end to end where the other suites leave gaps: the steps
// in one run, the order of the length checks, and the corners of the template
// passes (what the reference pass skips, values ending inside a reference, a
// "%" in the names), with the whole standard output, standard error, exit
// status and the files left in the directory.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crosscheck_tables.h"
#include "listing.h"
#include "run_trel.h"

namespace {

std::string row(const std::string& ds, const std::string& cat, const std::string& type, const std::string& path,
                const std::string& rp, const std::string& num)
{
    // The last field also ends in a semicolon, and an empty rp leaves two in a row: the third
    // payroll entry becomes "GDG.BASE;CAT2;FS;/gdg/base;;3;".
    return ds + ";" + cat + ";" + type + ";" + path + ";" + rp + ";" + num + ";\n";
}

const std::string payroll_map = row("PROD.PAYROLL.MASTER", "MASTERCAT", "FS", "/u01/data/file.dat", "", "0") +
                                row("SYS1.PROCLIB", "__LIB", "FS", "/lib/proclib", "", "0") +
                                row("GDG.BASE", "CAT2", "FS", "/gdg/base", "", "3");
const std::string no_match_151 = msg(151, "(W) WARNING:No matching entries found in in.map.");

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
         search_listing(""), msg(130, "(W) WARNING: No matching entries found in input filemap ./in.map."), 1, {}},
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
         msg(94, "(S) ERROR Catalog Name ABCDEFGHIJK exceedes the limit of 10. Command aborted."), 2, {}},
        {"-F is checked before -G", map, {"-d", "E2", "-G", "00042", "-F", f1025, "-o", "out.map"}, "",
         msg(95, "(S) ERROR mapped pathname " + f1025 + " exceedes the limit of 1024. Command aborted."), 2, {}},
        {"the length is checked before the template", map, {"-d", "E2", "-D", "%{X1}" + std::string(60, 'x')}, "",
         msg(79, "(S) ERROR dataset name %{X1}" + std::string(60, 'x') + " exceedes the limit of 64. Command aborted."),
         2, {}},
    });
}

std::string new_line(const std::string& ds, const std::string& path)
{
    return row(ds, "CAT", "FS", path, "", "0");
}

std::string absent(int number, const char* kind, const std::string& ref, const std::string& ds)
{
    return numbered(number) + "(S) ERROR:Specified " + kind + " field " + ref + " does not exist for dataset " + ds +
           ". Command aborted.";
}

std::string bad_field(int number, const std::string& value, bool in)
{
    return numbered(number) + "(S) ERROR:Invalid field specification in command option " + (in ? "in " : "") + value +
           ". Command aborted.";
}

std::string bad_number(int number, const std::string& shown)
{
    return numbered(number) + "(S) ERROR: " + shown + " invalid field number. Command aborted.";
}

const std::string pm = "PROD.PAYROLL.MASTER";
const std::string pf = "/u01/data/file.dat";
// Twenty-six letters and six digits make 32 qualifiers, the last of them "6".
const std::string q32 = "A.B.C.D.E.F.G.H.I.J.K.L.M.N.O.P.Q.R.S.T.U.V.W.X.Y.Z.1.2.3.4.5.6";

TEST(CrosscheckFilter, DatasetTemplateCorners)
{
    expect_runs({
        {"the 32nd qualifier", new_line(q32, pf), {"-o", "out.map", "-D", "%{D32}"}, "", "", 0, new_line("6", pf)},
        {"an empty dataset name has one empty qualifier", new_line("", pf), {"-o", "out.map", "-D", "X%{D1}Y"},
         "", "", 0, new_line("XY", pf)},
        {"and no second one", new_line("", pf), {"-o", "out.map", "-D", "%{D2}"},
         "", banner(absent(86, "dataset", "%{D2}", "")), 2},
        {"a % inside a value stays text", new_line("A%B.C", "/a%b"), {"-o", "out.map", "-D", "%{D1}.%{f1}"},
         "", "", 0, new_line("A%B.a%b", "/a%b")},
        {"the search for the closing brace passes a %{", new_line(pm, pf), {"-o", "out.map", "-D", "%{D1_%{X1}"},
         "", "", 0, new_line("PROD", pf)},
        {"a % and the character after it are passed over", new_line(pm, pf), {"-o", "out.map", "-D", "%%{X1}"},
         "", banner(bad_field(84, "%%{X1}", true)), 2},
        {"a number is not read behind %%{", new_line(pm, pf), {"-o", "out.map", "-D", "%%{D99}"},
         "", banner(bad_field(84, "%%{D99}", true)), 2},
        {"the value ends after the letter", new_line(pm, pf), {"-o", "out.map", "-D", "A%{D"},
         "", banner(bad_number(83, "0")), 2},
        {"no closing brace and a bad number", new_line(pm, pf), {"-o", "out.map", "-D", "%{D50"},
         "", banner(bad_number(83, "50")), 2},
        {"star as letter", new_line(pm, pf), {"-o", "out.map", "-D", "%{*}"},
         "", banner(bad_field(82, "%{*}", false)), 2},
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
    expect_runs({
        {"sixteen references", new_line(pm, "/AB"), {"-o", "out.map", "-F", sixteen}, "", "", 0, new_line(pm, ab16)},
        {"a lowered component spares $", new_line(pm, "/X/$ABC.D"), {"-o", "out.map", "-F", "/%{f2}"},
         "", "", 0, new_line(pm, "/$ABC.d")},
        {"a % in the whole pathname", new_line("A%B.C", "/A%B/C"), {"-o", "out.map", "-F", "/x%{f*}"},
         "", "", 0, new_line("A%B.C", "/x/a%b/c")},
        {"a % in the whole dataset name", new_line("A%B.C", "/p"), {"-o", "out.map", "-F", "/x/%{d*}"},
         "", "", 0, new_line("A%B.C", "/x/a%b/c")},
        {"a whole name hidden before the closing brace", new_line(pm, pf), {"-o", "out.map", "-F", "%{f1%{F*}"},
         "", "", 0, new_line(pm, "u01")},
        {"a reference behind a star is read", new_line(pm, pf), {"-o", "out.map", "-F", "%{F*x%{X1}"},
         "", banner(bad_field(98, "%{F*x%{X1}", false)), 2},
        {"the value ends after the brace", new_line(pm, pf), {"-o", "out.map", "-F", "/%{"},
         "", banner(bad_field(98, "/%{", false)), 2},
        {"the value is a brace alone", new_line(pm, pf), {"-o", "out.map", "-F", "%{"},
         "", banner(bad_field(98, "%{", false)), 2},
        {"the value ends after the letter", new_line(pm, pf), {"-o", "out.map", "-F", "/%{F"},
         "", banner(bad_number(103, "0")), 2},
        {"the value ends after the star", new_line(pm, pf), {"-o", "out.map", "-F", "/%{F*"},
         "", banner(bad_field(104, "/%{F*", true)), 2},
        {"dot after the star", new_line(pm, pf), {"-o", "out.map", "-F", "%{F*.x}"},
         "", banner(bad_field(104, "%{F*.x}", true)), 2},
        {"a bad letter beside a whole name", new_line(pm, pf), {"-o", "out.map", "-F", "%{D*}/%{X1}"},
         "", banner(bad_field(98, "%{D*}/%{X1}", false)), 2},
        {"a seventeenth reference may be a whole name", new_line(pm, pf), {"-o", "out.map", "-F", sixteen + "%{F*}"},
         "", banner(bad_field(97, sixteen + "%{F*}", false)), 2},
        {"the built path at the limit",
         new_line(pm, "/" + std::string(511, 'c')), {"-o", "out.map", "-F", "/%{f1}/%{f1}"},
         "", "", 0, new_line(pm, "/" + std::string(511, 'c') + "/" + std::string(511, 'c'))},
        {"an empty dataset name as a path", new_line("", pf), {"-o", "out.map", "-F", "/x/%{D*}"},
         "", "", 0, new_line("", "/x/")},
    });
}

TEST(CrosscheckFilter, DatasetAndPathTogether)
{
    expect_runs({
        {"the whole name takes the qualifiers as read",
         new_line(pm, pf), {"-o", "out.map", "-D", "NEW.NAME", "-F", "/x/%{d*}"},
         "", "", 0, new_line("NEW.NAME", "/x/prod/payroll/master")},
        {"an upper-cased variable qualifier stays upper",
         new_line("&env..X", pf), {"-o", "out.map", "-D", "%{D1}Y", "-F", "/%{d1}"},
         "", "", 0, new_line("&ENV.Y", "/${ENV}")},
        {"-D is checked before -F", new_line(pm, pf), {"-o", "out.map", "-F", "%{X1}", "-D", "%{Y1}"},
         "", banner(bad_field(82, "%{Y1}", false)), 2},
    });
}

}  // namespace
