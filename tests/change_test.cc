#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "listing.h"
#include "run_trel.h"

namespace {

const std::string plain = "PLAIN.FS;MASTERCAT;FS;/data/plain;;0;\n";
const std::string vs3 = "OLD.VS;USERCAT1;VS;/data/vs;;3;\n";
const std::string gdg5 = "GDG.FIVE;USERCAT1;FS;/data/five;;5;\n";
const std::string gdg00 = "GDG.ZERO2;USERCAT1;FS;/data/zero2;;00;\n";
const std::string lib = "LIB.LOAD;__LIB;FS;/opt/load;;0;\n";

TEST(ChangeStep, TypeTableSetsCatalogAndGdgNumberToo)
{
    const std::vector<map_run> cases = {
        {"LIB makes a library and keeps the GDG number", vs3, {"-T", "LIB", "-o", "out.map"}, "", "", 0,
         "OLD.VS;__LIB;FS;/data/vs;;3;\n"},
        {"GDG on GDG number 0 gives 9 in MASTERCAT", plain, {"-T", "GDG", "-o", "out.map"}, "", "", 0,
         "PLAIN.FS;MASTERCAT;FS;/data/plain;;9;\n"},
        {"GDG keeps a GDG number 5", gdg5, {"-T", "GDG", "-o", "out.map"}, "", "", 0,
         "GDG.FIVE;MASTERCAT;FS;/data/five;;5;\n"},
        {"GDG keeps 00: the test is on the exact text 0", gdg00, {"-T", "GDG", "-o", "out.map"}, "", "", 0,
         "GDG.ZERO2;MASTERCAT;FS;/data/zero2;;00;\n"},
        {"VS on a library moves it to MASTERCAT", lib, {"-t", "LIB", "-T", "VS", "-o", "out.map"}, "", "", 0,
         "LIB.LOAD;MASTERCAT;VS;/opt/load;;0;\n"},
        {"VS on a GDG entry keeps its catalog", gdg5, {"-T", "VS", "-o", "out.map"}, "", "", 0,
         "GDG.FIVE;USERCAT1;VS;/data/five;;0;\n"},
        {"FS on a VS entry", vs3, {"-T", "FS", "-o", "out.map"}, "", "", 0, "OLD.VS;USERCAT1;FS;/data/vs;;0;\n"},
        {"FS on 00 gives 0", gdg00, {"-T", "FS", "-o", "out.map"}, "", "", 0,
         "GDG.ZERO2;USERCAT1;FS;/data/zero2;;0;\n"},
        {"LIB then -C: the catalog is the -C value", plain, {"-T", "LIB", "-C", "USERCAT1", "-o", "out.map"}, "",
         "", 0, "PLAIN.FS;USERCAT1;FS;/data/plain;;0;\n"},
        {"FS then -C on a former library", lib, {"-t", "LIB", "-T", "FS", "-C", "USERCAT9", "-o", "out.map"}, "",
         "", 0, "LIB.LOAD;USERCAT9;FS;/opt/load;;0;\n"},
        {"GDG then -G: the GDG number is the -G value", plain, {"-T", "GDG", "-G", "7", "-o", "out.map"}, "", "",
         0, "PLAIN.FS;MASTERCAT;FS;/data/plain;;7;\n"},
        {"VS then -G", gdg5, {"-T", "VS", "-G", "3", "-o", "out.map"}, "", "", 0,
         "GDG.FIVE;USERCAT1;VS;/data/five;;3;\n"},
        {"without -t no library is changed", plain + lib + vs3 + gdg5, {"-T", "VS", "-C", "NEWCAT", "-o", "out.map"},
         "", "", 0,
         "PLAIN.FS;NEWCAT;VS;/data/plain;;0;\n" + lib + "OLD.VS;NEWCAT;VS;/data/vs;;0;\n" +
             "GDG.FIVE;NEWCAT;VS;/data/five;;0;\n"},
        {"only the selected entries change, in map order", plain + gdg5 + vs3 + gdg00,
         {"-c", "USERCAT1", "-G", "12", "-o", "out.map"}, "", "", 0,
         plain + "GDG.FIVE;USERCAT1;FS;/data/five;;12;\nOLD.VS;USERCAT1;VS;/data/vs;;12;\n" +
             "GDG.ZERO2;USERCAT1;FS;/data/zero2;;12;\n"},
    };
    expect_runs(cases);
}

TEST(ChangeStep, ReportListsChangedEntriesWithNewValues)
{
    const std::vector<map_run> cases = {
        {"a catalog set to its own value still counts as changed", plain + gdg5,
         {"-d", "PLAIN", "-C", "MASTERCAT", "-P", "-o", "out.map"},
         change_header() +
             "PLAIN.FS                                        MASTERCAT  FS    /data/plain\n" + rule,
         "", 0, plain + gdg5},
        {"a type set to its own value still counts as changed", plain, {"-T", "FS", "-P"},
         change_header() + plain_line("PLAIN.FS", "MASTERCAT", "FS", "/data/plain") + rule, "", 0, std::nullopt},
        {"the report shows the new values", lib + gdg5, {"-t", "LIB", "-T", "GDG", "-P"},
         change_header() + gdg_line("LIB.LOAD", "MASTERCAT", "/opt/load", "9") + rule, "", 0, std::nullopt},
        {"-p lists before the change, -P after it", gdg5, {"-p", "-G", "0", "-P"},
         search_header() + gdg_line("GDG.FIVE", "USERCAT1", "/data/five", "5") + rule + change_header() +
             plain_line("GDG.FIVE", "USERCAT1", "FS", "/data/five") + rule,
         "", 0, std::nullopt},
        {"a changed library keeps the library form", lib, {"-t", "LIB", "-C", "__LIB", "-P"},
         change_header() + lib_line("LIB.LOAD", "/opt/load") + rule, "", 0, std::nullopt},
        {"no change option: message 134", plain, {"-d", "PLAIN", "-P", "-o", "out.map"}, change_header() + rule,
         banner("FM0134(S) ERROR: No changes specified in the command. Command aborted."), 2, std::nullopt},
        {"a change that selects nothing: message 135", plain, {"-d", "NOPE", "-C", "X", "-P", "-o", "out.map"},
         change_header() + rule, banner("FM0135(W) WARNING:No matching entries found in in.map."), 1, std::nullopt},
        {"-n does not run after a -P stop", plain, {"-d", "NOPE", "-G", "1", "-P", "-n"}, change_header() + rule,
         banner("FM0135(W) WARNING:No matching entries found in in.map."), 1, std::nullopt},
    };
    expect_runs(cases);
}

// Each -T value on an entry of every kind, seen in the change report and in
// the map: only the catalog and the GDG number decide what else changes.
TEST(ChangeStep, TypeValuesOnEveryKindOfEntry)
{
    const std::string vs0 = "P.VS;USERCAT1;VS;/p;;0;\n";
    const std::string fs7 = "G.FS;USERCAT2;FS;/g;;7;\n";
    const std::string lib4 = "L.VS;__LIB;VS;/l;;4;\n";
    const std::string fs0 = "Q.FS;USERCAT3;FS;/q;;0;\n";
    const std::string three = vs0 + fs7 + fs0;
    const std::vector<map_run> cases = {
        {"LIB", three, {"-T", "LIB", "-P", "-o", "out.map"},
         change_listing(lib_line("P.VS", "/p") + gdg_line("G.FS", "__LIB", "/g", "7") + lib_line("Q.FS", "/q")), "", 0,
         "P.VS;__LIB;FS;/p;;0;\nG.FS;__LIB;FS;/g;;7;\nQ.FS;__LIB;FS;/q;;0;\n"},
        {"GDG", three, {"-T", "GDG", "-P", "-o", "out.map"},
         change_listing(gdg_line("P.VS", "MASTERCAT", "/p", "9") + gdg_line("G.FS", "MASTERCAT", "/g", "7") +
                        gdg_line("Q.FS", "MASTERCAT", "/q", "9")),
         "", 0, "P.VS;MASTERCAT;FS;/p;;9;\nG.FS;MASTERCAT;FS;/g;;7;\nQ.FS;MASTERCAT;FS;/q;;9;\n"},
        {"FS", three, {"-T", "FS", "-P", "-o", "out.map"},
         change_listing(plain_line("P.VS", "USERCAT1", "FS", "/p") + plain_line("G.FS", "USERCAT2", "FS", "/g") +
                        plain_line("Q.FS", "USERCAT3", "FS", "/q")),
         "", 0, "P.VS;USERCAT1;FS;/p;;0;\nG.FS;USERCAT2;FS;/g;;0;\nQ.FS;USERCAT3;FS;/q;;0;\n"},
        {"VS", three, {"-T", "VS", "-P", "-o", "out.map"},
         change_listing(plain_line("P.VS", "USERCAT1", "VS", "/p") + plain_line("G.FS", "USERCAT2", "VS", "/g") +
                        plain_line("Q.FS", "USERCAT3", "VS", "/q")),
         "", 0, "P.VS;USERCAT1;VS;/p;;0;\nG.FS;USERCAT2;VS;/g;;0;\nQ.FS;USERCAT3;VS;/q;;0;\n"},
        {"LIB on a library", lib4, {"-t", "LIB", "-T", "LIB", "-P", "-o", "out.map"},
         change_listing(gdg_line("L.VS", "__LIB", "/l", "4")), "", 0, "L.VS;__LIB;FS;/l;;4;\n"},
        {"GDG on a library", lib4, {"-t", "LIB", "-T", "GDG", "-P", "-o", "out.map"},
         change_listing(gdg_line("L.VS", "MASTERCAT", "/l", "4")), "", 0, "L.VS;MASTERCAT;FS;/l;;4;\n"},
        {"FS on a library", lib4, {"-t", "LIB", "-T", "FS", "-P", "-o", "out.map"},
         change_listing(plain_line("L.VS", "MASTERCAT", "FS", "/l")), "", 0, "L.VS;MASTERCAT;FS;/l;;0;\n"},
        {"VS on a library", lib4, {"-t", "LIB", "-T", "VS", "-P", "-o", "out.map"},
         change_listing(plain_line("L.VS", "MASTERCAT", "VS", "/l")), "", 0, "L.VS;MASTERCAT;VS;/l;;0;\n"},
    };
    expect_runs(cases);
}

// -C alone marks what it changes: the report lists exactly the selected
// entries, with their new catalog.
TEST(ChangeStep, CatalogChangeAloneIsReported)
{
    const std::string map = plain + gdg5 + vs3;
    const std::vector<map_run> cases = {
        {"two of three", map, {"-c", "USERCAT1", "-C", "NEWCAT", "-P", "-o", "out.map"},
         change_listing(gdg_line("GDG.FIVE", "NEWCAT", "/data/five", "5") +
                        gdg_line("OLD.VS", "NEWCAT", "/data/vs", "3")),
         "", 0, plain + "GDG.FIVE;NEWCAT;FS;/data/five;;5;\nOLD.VS;NEWCAT;VS;/data/vs;;3;\n"},
        {"one, listed before and after", map, {"-p", "-f", "plain", "-C", "C2", "-P"},
         search_listing(plain_line("PLAIN.FS", "MASTERCAT", "FS", "/data/plain")) +
             change_listing(plain_line("PLAIN.FS", "C2", "FS", "/data/plain")),
         "", 0, std::nullopt},
    };
    expect_runs(cases);
}

// An empty change report ends the run with 135 when a change option was
// given, whichever it is, and with 134 when none was.
TEST(ChangeStep, EmptyReportTellsWhetherAChangeWasAsked)
{
    const std::string none_matched = banner("FM0135(W) WARNING:No matching entries found in in.map.");
    const std::string no_change = banner("FM0134(S) ERROR: No changes specified in the command. Command aborted.");
    const std::vector<map_run> cases = {
        {"-T", plain, {"-d", "NOPE", "-T", "VS", "-P", "-o", "out.map"}, change_listing(""), none_matched, 1,
         std::nullopt},
        {"-D", plain, {"-d", "NOPE", "-D", "NEW.NAME", "-P", "-o", "out.map"}, change_listing(""), none_matched, 1,
         std::nullopt},
        {"-C", plain, {"-d", "NOPE", "-C", "NEWCAT", "-P", "-o", "out.map"}, change_listing(""), none_matched, 1,
         std::nullopt},
        {"-F", plain, {"-d", "NOPE", "-F", "/new", "-P", "-o", "out.map"}, change_listing(""), none_matched, 1,
         std::nullopt},
        {"-G", plain, {"-d", "NOPE", "-G", "3", "-P", "-o", "out.map"}, change_listing(""), none_matched, 1,
         std::nullopt},
        {"a library selected without -t", lib, {"-T", "FS", "-P"}, change_listing(""), none_matched, 1,
         std::nullopt},
        {"selection options only", plain + gdg5, {"-t", "FS", "-c", "CAT", "-f", "/data", "-g", "0", "-P"},
         change_listing(""), no_change, 2, std::nullopt},
        {"nothing but -P", plain, {"-P", "-o", "out.map"}, change_listing(""), no_change, 2, std::nullopt},
    };
    expect_runs(cases);
}

TEST(ChangeStep, DatasetGdgListingShowsNumbersAfterTheChange)
{
    const std::string long_name = "A2345678.B2345678.C2345678.D2345678.E2345678.F2345";  // 50 characters
    const std::string map = plain + "GDG.TWELVE;CAT;FS;/data/twelve;;12;\n" + "GDG.EMPTY;CAT;FS;/data/empty;;;\n" +
                            long_name + ";CAT;FS;/data/long;;0;\n" + lib;
    const std::vector<map_run> cases = {
        {"n/a, the number, nothing; long names cut; libraries left out", map, {"-n", "-o", "out.map"},
         selected_header() + "PLAIN.FS                                                n/a\n" + dataset_gdg_line("GDG.TWELVE", "12") +
             dataset_gdg_line("GDG.EMPTY", "") + "A2345678.B2345678.C2345678.D2345678.E2345678.           n/a\n" + rule,
         "", 0, map},
        {"the listing sees the values after the change", map, {"-d", "PLAIN", "-G", "42", "-n"},
         selected_header() + dataset_gdg_line("PLAIN.FS", "42") + rule, "", 0, std::nullopt},
        {"-g 5 -G 7: nothing left with 5, message 151", gdg5, {"-g", "5", "-G", "7", "-n", "-o", "out.map"},
         selected_header() + rule, banner("FM0151(W) WARNING:No matching entries found in in.map."), 1, std::nullopt},
        {"-P then -n", gdg5, {"-G", "7", "-P", "-n"},
         change_header() + gdg_line("GDG.FIVE", "USERCAT1", "/data/five", "7") + rule + selected_header() +
             dataset_gdg_line("GDG.FIVE", "7") + rule,
         "", 0, std::nullopt},
    };
    expect_runs(cases);
}

TEST(ChangeStep, LengthChecksOnlyWhenSelected)
{
    const std::string d65(65, 'D');
    const std::string f1025 = "/" + std::string(1024, 'f');
    const std::vector<map_run> cases = {
        {"-C of 11 characters", plain, {"-C", "ABCDEFGHIJK", "-o", "out.map"}, "",
         banner("FM0094(S) ERROR Catalog Name ABCDEFGHIJK exceedes the limit of 10. Command aborted."), 2,
         std::nullopt},
        {"-C of 10 characters is taken", plain, {"-C", "ABCDEFGHIJ", "-o", "out.map"}, "", "", 0,
         "PLAIN.FS;ABCDEFGHIJ;FS;/data/plain;;0;\n"},
        {"-C of 11 characters with nothing selected", plain, {"-d", "NOPE", "-C", "ABCDEFGHIJK", "-o", "out.map"},
         "", "", 0, plain},
        {"-G 00042: five characters", plain, {"-G", "00042", "-o", "out.map"}, "",
         banner("FM0116(S) ERROR GDG number 00042 exceedes the limit of 4. Command aborted."), 2, std::nullopt},
        {"-G 0042 is taken", plain, {"-G", "0042", "-o", "out.map"}, "", "", 0,
         "PLAIN.FS;MASTERCAT;FS;/data/plain;;0042;\n"},
        {"-D of 65 characters", plain, {"-D", d65, "-o", "out.map"}, "",
         banner("FM0079(S) ERROR dataset name " + d65 + " exceedes the limit of 64. Command aborted."), 2,
         std::nullopt},
        {"-F of 1025 characters", plain, {"-F", f1025, "-o", "out.map"}, "",
         banner("FM0095(S) ERROR mapped pathname " + f1025 + " exceedes the limit of 1024. Command aborted."), 2,
         std::nullopt},
        {"-F of 1025 characters with nothing selected", plain, {"-f", "nope", "-F", f1025, "-o", "out.map"}, "",
         "", 0, plain},
        {"-D is checked before -C", plain, {"-C", "ABCDEFGHIJK", "-D", d65}, "",
         banner("FM0079(S) ERROR dataset name " + d65 + " exceedes the limit of 64. Command aborted."), 2,
         std::nullopt},
        {"-p lists, then the check ends the run", plain, {"-p", "-G", "00042"},
         search_header() + plain_line("PLAIN.FS", "MASTERCAT", "FS", "/data/plain") + rule,
         banner("FM0116(S) ERROR GDG number 00042 exceedes the limit of 4. Command aborted."), 2, std::nullopt},
        {"libraries are not selected without -t", lib, {"-C", "ABCDEFGHIJK", "-o", "out.map"}, "", "", 0, lib},
    };
    expect_runs(cases);
}

TEST(ChangeStep, SelectionAloneWritesTheMapAsRead)
{
    // Selection options alone change nothing; the map is written as read.
    expect_runs({{"selection only", plain + gdg5 + "# note\n" + vs3, {"-c", "USERCAT1", "-o", "out.map"}, "", "", 0,
                  plain + gdg5 + vs3}});
}

TEST(EraseStep, ListsErasedEntriesAndLeavesThemOutOfTheMap)
{
    const std::string map = plain + gdg5 + vs3 + lib + gdg00;
    const std::vector<map_run> cases = {
        {"the output map keeps the order of the rest", map, {"-e", "-c", "USERCAT1", "-g", "5", "-o", "out.map"},
         erase_header() + gdg_line("GDG.FIVE", "USERCAT1", "/data/five", "5") + rule, "", 0,
         plain + vs3 + lib + gdg00},
        {"several entries erased", map, {"-e", "-c", "USERCAT1", "-o", "out.map"},
         erase_header() + gdg_line("GDG.FIVE", "USERCAT1", "/data/five", "5") +
             gdg_line("OLD.VS", "USERCAT1", "/data/vs", "3") + gdg_line("GDG.ZERO2", "USERCAT1", "/data/zero2", "00") +
             rule,
         "", 0, plain + lib},
        {"without -o nothing is written", map, {"-e", "-d", "PLAIN"},
         erase_header() + plain_line("PLAIN.FS", "MASTERCAT", "FS", "/data/plain") + rule, "", 0, std::nullopt},
        {"with -p the entries are listed twice", map, {"-e", "-p", "-d", "PLAIN"},
         search_header() + plain_line("PLAIN.FS", "MASTERCAT", "FS", "/data/plain") + rule + erase_header() +
             plain_line("PLAIN.FS", "MASTERCAT", "FS", "/data/plain") + rule,
         "", 0, std::nullopt},
        {"-n still lists the erased entries", map, {"-e", "-d", "G", "-n", "-o", "out.map"},
         erase_header() + gdg_line("GDG.FIVE", "USERCAT1", "/data/five", "5") +
             gdg_line("GDG.ZERO2", "USERCAT1", "/data/zero2", "00") + rule + selected_header() + dataset_gdg_line("GDG.FIVE", "5") +
             dataset_gdg_line("GDG.ZERO2", "00") + rule,
         "", 0, plain + vs3 + lib},
        {"change options have no effect", map,
         {"-e", "-d", "PLAIN", "-D", "NEW", "-G", "7", "-T", "LIB", "-C", "ABCDEFGHIJKLMN", "-n", "-o", "out.map"},
         erase_header() + plain_line("PLAIN.FS", "MASTERCAT", "FS", "/data/plain") + rule + selected_header() +
             dataset_gdg_line("PLAIN.FS", "0") + rule,
         "", 0, gdg5 + vs3 + lib + gdg00},
        {"-t LIB erases libraries", map, {"-e", "-t", "LIB", "-o", "out.map"},
         erase_header() + lib_line("LIB.LOAD", "/opt/load") + rule, "", 0, plain + gdg5 + vs3 + gdg00},
        {"without -t no library is erased", lib, {"-e", "-d", "LIB", "-o", "out.map"}, erase_header() + rule,
         banner("FM0133(W) WARNING: No matching entries found in in.map to delete."), 1, std::nullopt},
        {"nothing matched: message 133, no output map", map, {"-e", "-d", "NOPE", "-n", "-o", "out.map"},
         erase_header() + rule, banner("FM0133(W) WARNING: No matching entries found in in.map to delete."), 1,
         std::nullopt},
    };
    expect_runs(cases);
}

// The directory of a locale with an 8-bit character set made from the
// machine's locale sources, or empty where localedef cannot make it.
std::string latin1_locales()
{
    static scratch_dir dir;
    static const bool made = [] {
        // The C library's newlocale keeps the search path that LOCPATH
        // makes; the leak checker is told so.
        dir.write("lsan.supp", "leak:__argz_add_sep\n");
        const std::string command =
            "localedef -i de_DE -f ISO-8859-1 " + dir.file("de_DE.ISO-8859-1") + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }();
    return made ? dir.path() : std::string();
}

// Under an 8-bit locale the letters beyond ASCII are converted by the
// environment's locale, whether or not a warning has opened the catalog
// before the change step; in the C locale they stay as they are.
TEST(ChangeStep, CaseConversionFollowsTheLocaleFromTheStart)
{
    const std::string locales = latin1_locales();
    if (locales.empty())
        GTEST_SKIP() << "no ISO-8859-1 locale can be made here (localedef, de_DE)";
    // "\xC9" and "\xE9" are E and e with acute, "\xDC" and "\xFC" U and u with
    // diaeresis in ISO-8859-1.
    const std::string entry_text = "A.CAF\xC9.D\xFCR;CAT;FS;/U/\xDC/x;;0;\n";
    struct locale_case {
        const char* name;
        std::vector<std::string> args;
        std::string latin1;  // the entry written under ISO-8859-1
        std::string c;       // and under the C locale
    };
    const std::vector<locale_case> cases = {
        {"%{d*}", {"-F", "/data/%{d*}"}, "A.CAF\xC9.D\xFCR;CAT;FS;/data/a/caf\xE9/d\xFCr;;0;\n",
         "A.CAF\xC9.D\xFCR;CAT;FS;/data/a/caf\xC9/d\xFCr;;0;\n"},
        {"%{D*}", {"-F", "/data/%{D*}"}, "A.CAF\xC9.D\xFCR;CAT;FS;/data/A/CAF\xC9/D\xDCR;;0;\n",
         "A.CAF\xC9.D\xFCR;CAT;FS;/data/A/CAF\xC9/D\xFCR;;0;\n"},
        {"%{f*}", {"-F", "%{f*}"}, "A.CAF\xC9.D\xFCR;CAT;FS;/u/\xFC/x;;0;\n",
         "A.CAF\xC9.D\xFCR;CAT;FS;/u/\xDC/x;;0;\n"},
        {"%{F*}", {"-F", "%{F*}"}, "A.CAF\xC9.D\xFCR;CAT;FS;/U/\xDC/X;;0;\n",
         "A.CAF\xC9.D\xFCR;CAT;FS;/U/\xDC/X;;0;\n"},
        {"fields", {"-D", "%{d2}.%{D3}", "-F", "/%{f2}/%{d3}"}, "caf\xE9.D\xDCR;CAT;FS;/\xFC/d\xFCr;;0;\n",
         "caf\xC9.D\xFCR;CAT;FS;/\xDC/d\xFCr;;0;\n"},
    };
    for (const auto& c : cases) {
        for (const char* locale : {"de_DE.ISO-8859-1", "C"}) {
            // The malformed first line draws a warning, which opens the
            // catalog before the change step.
            for (const std::string& before : {std::string(), std::string("BAD\n")}) {
                run_options o;
                o.env["LOCPATH"] = locales;
                o.env["LSAN_OPTIONS"] = "print_suppressions=0:suppressions=" + locales + "/lsan.supp";
                o.env["LC_ALL"] = locale;
                expect_run({.name = std::string(c.name) + " " + locale + (before.empty() ? "" : " after a warning"),
                            .files = {{"in.map", before + entry_text}},
                            .args = joined({"-i", "in.map", "-o", "out.map"}, c.args),
                            .out = "",
                            .err = before.empty()
                                       ? ""
                                       : banner("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 1."),
                            .status = before.empty() ? 0 : 1,
                            .results = {{"out.map", std::string(locale) == "C" ? c.c : c.latin1}},
                            .options = o});
            }
        }
    }
}

}  // namespace
