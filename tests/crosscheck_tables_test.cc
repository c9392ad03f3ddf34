// Table-driven actions end to end, each case worked out from the documented
// behaviour alone: FCT-macro and CEDA VSAM tables, the GDG table and the
// record descriptor table with its record-property files, and how these
// actions are chosen on the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "listing.h"
#include "run_trel.h"

namespace {

// One line of an entry listing, in the form its GDG number and catalog choose.
std::string entry(const std::string& ds, const std::string& cat, const std::string& type, const std::string& path,
                  const std::string& gdg = "0")
{
    if (gdg != "0") return gdg_line(ds, cat, path, gdg);
    if (cat != "__LIB") return plain_line(ds, cat, type, path);
    return lib_line(ds, path);
}

std::string msg(int number, const std::string& text)
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "FM%04d", number);
    return banner(prefix + text);
}

std::string usage_msg(int number, const std::string& text)
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "FM%04d", number);
    return prefix + text + help_hint;
}

const std::string no_file = "fopen(): No such file or directory\n";

// The map text with the lines of the named datasets replaced.
std::string with_lines(const std::string& map, const std::vector<std::pair<std::string, std::string>>& lines)
{
    std::string result;
    std::size_t pos = 0;
    while (pos < map.size()) {
        std::size_t end = map.find('\n', pos);
        std::string line = map.substr(pos, end - pos);
        pos = end + 1;
        for (const auto& [ds, replacement] : lines)
            if (line.compare(0, ds.size() + 1, ds + ";") == 0) line = replacement;
        result += line + "\n";
    }
    return result;
}

using table_case = trel_case;

void run_cases(const std::vector<table_case>& cases)
{
    for (const table_case& c : cases)
        expect_run(c);
}

// ---------------------------------------------------------------- VSAM maps

const std::string vmap =
    "A.B.C;CAT1;FS;/u/abc;;0;\n"
    "A.B.CD;CAT1;FS;/u/abcd;;0;\n"
    "a.b.c;CAT1;FS;/u/lower;;0;\n"
    "G.D.G;CAT2;FS;/u/gdg;;5;\n"
    "L.I.B;__LIB;FS;/u/lib;;0;\n";

const std::string fct_ok =
    "         DFHFCT TYPE=INITIAL\n"
    "CUST     DFHFCT TYPE=DATASET,                                          X\n"
    "               DATASET=CUSTFILE,                                       X\n"
    "               DSNAME=A.B.C\n"
    "GDGF     DFHFCT TYPE=DATASET,\n"
    "               DSNAME=G.D.G,\n"
    "               DATASET=GDGFILE\n"
    "         DFHFCT TYPE=FINAL\n"
    "         END\n";

// A complete first definition, so that later macros are tested.
const std::string fct_first =
    "F1       DFHFCT TYPE=DATASET\n"
    "         DATASET=F1\n"
    "         DSNAME=A.B.C\n";

std::vector<std::string> vargs(std::vector<std::string> more)
{
    std::vector<std::string> a = {"-i", "in.map", "-V", "t.fct"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

std::vector<std::string> cargs(std::vector<std::string> more)
{
    std::vector<std::string> a = {"-i", "in.map", "-v", "t.csd"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

std::string fct_57(const std::string& label)
{
    return msg(57, "(S) ERROR.Missing DATASET and DSNAME parameters in FCT Table  macro previous to " + label +
                       ". Command aborted.");
}

std::string fct_55(const std::string& label)
{
    return msg(55, "(S) Missing DATASET parameter in FCT Table prior to the macro " + label + ". Command aborted.");
}

std::string fct_56(const std::string& label)
{
    return msg(56, "(S) Missing DSNAME parameter in FCT Table macro prior to " + label + ". Command aborted.");
}

const std::string no_match_63_fct = msg(63, "(W) WARNING. No matching entries found between in.map and t.fct\n");
const std::string no_match_64_fct = msg(64, "(W) WARNING:No matching entries found between in.map and t.fct.");
const std::string no_match_63_csd = msg(63, "(W) WARNING. No matching entries found between in.map and t.csd\n");

TEST(CrosscheckVsam, FctTableListsUpdatesOrRefuses)
{
    const std::string long_name(1025, 'F');
    const std::string name_1024(1024, 'N');
    const std::vector<table_case> cases = {
        {"two definitions, listing, change report and map",
         {{"in.map", vmap}, {"t.fct", fct_ok}},
         vargs({"-p", "-P", "-o", "out.map"}),
         search_header() + entry("A.B.C", "CAT1", "FS", "/u/abc") + entry("G.D.G", "CAT2", "FS", "/u/gdg", "5") + rule +
             change_header() + entry("A.B.C", "CAT1", "VS", "CUSTFILE") + entry("G.D.G", "CAT2", "VS", "GDGFILE") + rule,
         "",
         0,
         {{"out.map",
           with_lines(vmap, {{"A.B.C", "A.B.C;CAT1;VS;CUSTFILE;;0;"}, {"G.D.G", "G.D.G;CAT2;VS;GDGFILE;;0;"}})}}},
        {"listing in table order, change report in map order; a library keeps its catalog",
         {{"in.map", vmap},
          {"t.fct",
           "LIBF     DFHFCT TYPE=DATASET\n"
           "         DSNAME=L.I.B\n"
           "         DATASET=LIBFILE\n"
           "CUST     DFHFCT TYPE=DATASET\n"
           "         DATASET=CUSTFILE\n"
           "         DSNAME=A.B.C\n"
           "         DFHFCT TYPE=FINAL\n"}},
         vargs({"-p", "-P", "-o", "out.map"}),
         search_header() + entry("L.I.B", "__LIB", "FS", "/u/lib") + entry("A.B.C", "CAT1", "FS", "/u/abc") + rule +
             change_header() + entry("A.B.C", "CAT1", "VS", "CUSTFILE") + entry("L.I.B", "__LIB", "VS", "LIBFILE") + rule,
         "",
         0,
         {{"out.map",
           with_lines(vmap, {{"A.B.C", "A.B.C;CAT1;VS;CUSTFILE;;0;"}, {"L.I.B", "L.I.B;__LIB;VS;LIBFILE;;0;"}})}}},
        {"empty table without listing",
         {{"in.map", vmap}, {"t.fct", ""}},
         vargs({"-o", "out.map"}),
         "",
         no_match_63_fct,
         1,
         {{"out.map", std::nullopt}}},
        {"empty table with listing",
         {{"in.map", vmap}, {"t.fct", ""}},
         vargs({"-p", "-P", "-o", "out.map"}),
         search_header() + rule,
         no_match_64_fct,
         1,
         {{"out.map", std::nullopt}}},
        {"names differing in case or by a suffix do not match",
         {{"in.map", vmap},
          {"t.fct", "F1 DFHFCT\n DATASET=X1\n DSNAME=A.B\nF2 DFHFCT\n DATASET=X2\n DSNAME=a.B.C\nF3 DFHFCT\n"}},
         vargs({"-o", "out.map"}),
         "",
         no_match_63_fct,
         1,
         {{"out.map", std::nullopt}}},
        {"a macro without operands between two complete ones",
         {{"in.map", vmap},
          {"t.fct", fct_first + "F2       DFHFCT TYPE=DATASET\n"
                                "FILE3    DFHFCT TYPE=DATASET\n"
                                "         DATASET=F3\n"
                                "         DSNAME=A.B.CD\n"}},
         vargs({"-p"}),
         "",
         fct_57("FILE3"),
         2},
        {"the label of a macro line that begins with a blank is empty",
         {{"in.map", vmap}, {"t.fct", fct_first + "F2       DFHFCT TYPE=DATASET\n         DFHFCT TYPE=FINAL\n"}},
         vargs({}),
         "",
         fct_57(""),
         2},
        {"a macro line without a blank is its own label, line end included",
         {{"in.map", vmap}, {"t.fct", fct_first + "F2       DFHFCT TYPE=DATASET\nNOBLANKDFHFCT\n"}},
         vargs({}),
         "",
         fct_57("NOBLANKDFHFCT\n"),
         2},
        {"a label without a blank keeps its carriage return",
         {{"in.map", vmap}, {"t.fct", fct_first + "F2       DFHFCT TYPE=DATASET\nEND,DFHFCT\r\n"}},
         vargs({}),
         "",
         fct_57("END,DFHFCT\r\n"),
         2},
        {"a last line without a blank and without line end",
         {{"in.map", vmap}, {"t.fct", fct_first + "F2       DFHFCT TYPE=DATASET\nENDDFHFCT"}},
         vargs({}),
         "",
         fct_57("ENDDFHFCT"),
         2},
        {"the label ends at the first blank, not at a tab",
         {{"in.map", vmap}, {"t.fct", fct_first + "F2       DFHFCT TYPE=DATASET\nLB\tDFHFCT TYPE=FINAL\n"}},
         vargs({}),
         "",
         fct_57("LB\tDFHFCT"),
         2},
        {"macros before the first complete definition are dropped without a word",
         {{"in.map", vmap},
          {"t.fct",
           "         DFHFCT TYPE=INITIAL\n"
           "X1       DFHFCT TYPE=DATASET\n"
           "X2       DFHFCT TYPE=DATASET\n"
           "         DATASET=ONLYFILE\n" +
               fct_first + "         DFHFCT TYPE=FINAL\n"}},
         vargs({"-P"}),
         change_header() + entry("A.B.C", "CAT1", "VS", "F1") + rule,
         "",
         0},
        {"DATASET= on the macro line is not read",
         {{"in.map", vmap},
          {"t.fct", fct_first + "F2       DFHFCT TYPE=DATASET,DATASET=F2\n"
                                "         DSNAME=A.B.CD\n"
                                "FINAL    DFHFCT TYPE=FINAL\n"}},
         vargs({}),
         "",
         fct_55("FINAL"),
         2},
        {"a definition missing DATASET= is caught when it is the first one",
         {{"in.map", vmap},
          {"t.fct",
           "F1       DFHFCT TYPE=DATASET\n"
           "         DSNAME=A.B.C\n"
           "F2       DFHFCT TYPE=DATASET\n"}},
         vargs({}),
         "",
         fct_55("F2"),
         2},
        {"both operands on the macro line leave no operand line",
         {{"in.map", vmap},
          {"t.fct", fct_first + "F2 DFHFCT TYPE=DATASET,DATASET=F2,DSNAME=A.B.CD\nLAST     DFHFCT TYPE=FINAL\n"}},
         vargs({}),
         "",
         fct_57("LAST"),
         2},
        {"an operand behind another on its line is not read",
         {{"in.map", vmap},
          {"t.fct", fct_first + "F2       DFHFCT TYPE=DATASET\n         DATASET=F2,DSNAME=A.B.CD\nNEXT     DFHFCT\n"}},
         vargs({}),
         "",
         fct_56("NEXT"),
         2},
        {"operand lines indented by a tab or in lower case are ignored",
         {{"in.map", vmap},
          {"t.fct", fct_first + "F2       DFHFCT TYPE=DATASET\n"
                                "\tDATASET=F2\n"
                                "         dsname=A.B.CD\n"
                                "         Dataset=F2\n"
                                "END2     DFHFCT\n"}},
         vargs({}),
         "",
         fct_57("END2"),
         2},
        {"a tab-indented DATASET= with a DSNAME= of its own",
         {{"in.map", vmap}, {"t.fct", fct_first + "F2 DFHFCT\n\t DATASET=F2\n DSNAME=A.B.CD\nF3 DFHFCT\n"}},
         vargs({}),
         "",
         fct_55("F3"),
         2},
        {"a comment line that mentions DFHFCT opens a macro",
         {{"in.map", vmap},
          {"t.fct", fct_first + "F2       DFHFCT TYPE=DATASET\n"
                                "         DATASET=F2\n"
                                "* THE NEXT DFHFCT MACRO\n"
                                "         DSNAME=A.B.CD\n"}},
         vargs({}),
         "",
         fct_56("*"),
         2},
        {"a DSNAME= line that also holds DATASET= gives a file name",
         {{"in.map", vmap},
          {"t.fct",
           "F1       DFHFCT TYPE=DATASET\n"
           "         DSNAME=FILEX,DATASET=IGNORED\n"
           "         DSNAME=A.B.C\n"
           "         DFHFCT TYPE=FINAL\n"}},
         vargs({"-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map", with_lines(vmap, {{"A.B.C", "A.B.C;CAT1;VS;FILEX;;0;"}})}}},
        {"the last DATASET= of a macro counts, also after its DSNAME=",
         {{"in.map", vmap},
          {"t.fct",
           "F1       DFHFCT TYPE=DATASET\n"
           "         DATASET=OLD,\n"
           "         DATASET=NEWER\n"
           "         DSNAME=A.B.C\n"
           "         DATASET=LATE\tX\n"
           "         DFHFCT TYPE=FINAL\n"}},
         vargs({"-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map", with_lines(vmap, {{"A.B.C", "A.B.C;CAT1;VS;LATE;;0;"}})}}},
        {"values end at a comma, blank, tab or carriage return",
         {{"in.map", vmap},
          {"t.fct",
           "F1 DFHFCT\r\n"
           "   DATASET=C1 X\r\n"
           "   DSNAME=A.B.C\r\n"
           "F2 DFHFCT\r\n"
           "   DATASET=C2\r\n"
           "   DSNAME=A.B.CD,\r\n"
           "F3 DFHFCT\r\n"
           "   DATASET=C3\r\n"
           "   DSNAME=G.D.G\tX\n"}},
         vargs({"-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map", with_lines(vmap, {{"A.B.C", "A.B.C;CAT1;VS;C1;;0;"},
                                        {"A.B.CD", "A.B.CD;CAT1;VS;C2;;0;"},
                                        {"G.D.G", "G.D.G;CAT2;VS;C3;;0;"}})}}},
        {"an empty DATASET= value",
         {{"in.map", vmap}, {"t.fct", "F1 DFHFCT\n\n   DATASET=,\n   DSNAME=A.B.C\n"}},
         vargs({}),
         "",
         msg(60, "(S) ERROR.Missing DATASET value in VSAM table at line 3. Command aborted."),
         2},
        {"an empty DSNAME= value",
         {{"in.map", vmap}, {"t.fct", fct_first + "F2 DFHFCT\n   DATASET=F2\n   DSNAME= A.B.CD\n"}},
         vargs({}),
         "",
         msg(62, "(S) ERROR. Missing DSNAME value in VSAM table at line 6. Command aborted."),
         2},
        {"a DSNAME= at the end of the line without value",
         {{"in.map", vmap}, {"t.fct", "F1 DFHFCT\n   DATASET=F1\n   DSNAME=\n"}},
         vargs({}),
         "",
         msg(62, "(S) ERROR. Missing DSNAME value in VSAM table at line 3. Command aborted."),
         2},
        {"operand lines before the first macro are ignored",
         {{"in.map", vmap},
          {"t.fct", "         DATASET=EARLY\n         DSNAME=A.B.CD\n" + fct_first + "         DFHFCT TYPE=FINAL\n"}},
         vargs({"-P"}),
         change_header() + entry("A.B.C", "CAT1", "VS", "F1") + rule,
         "",
         0},
        {"a second DSNAME= replaces the first, the entry stays one",
         {{"in.map", vmap},
          {"t.fct",
           "F1 DFHFCT\n"
           "   DATASET=F1\n"
           "   DSNAME=A.B.CD\n"
           "   DSNAME=A.B.C\n"
           "F2 DFHFCT\n"}},
         vargs({"-p", "-P"}),
         search_header() + entry("A.B.C", "CAT1", "FS", "/u/abc") + rule + change_header() +
             entry("A.B.C", "CAT1", "VS", "F1") + rule,
         "",
         0},
        {"a last macro with DSNAME= but no DATASET=",
         {{"in.map", vmap}, {"t.fct", fct_first + "F2       DFHFCT TYPE=DATASET\n         DSNAME=A.B.CD\n"}},
         vargs({"-o", "out.map"}),
         "",
         fct_55(""),
         2,
         {{"out.map", std::nullopt}}},
        {"a last macro with DATASET= only is dropped",
         {{"in.map", vmap}, {"t.fct", fct_first + "F2       DFHFCT TYPE=DATASET\n         DATASET=F2\n"}},
         vargs({"-P"}),
         change_header() + entry("A.B.C", "CAT1", "VS", "F1") + rule,
         "",
         0},
        {"a map entry named twice is listed twice and takes the later file",
         {{"in.map", vmap},
          {"t.fct",
           fct_first + "F2 DFHFCT\n   DATASET=F2\n   DSNAME=A.B.C\nF3 DFHFCT\n   DSNAME=L.I.B\n   DATASET=LF\n"}},
         vargs({"-p", "-P", "-o", "out.map"}),
         search_header() + entry("A.B.C", "CAT1", "FS", "/u/abc") + entry("A.B.C", "CAT1", "FS", "/u/abc") +
             entry("L.I.B", "__LIB", "FS", "/u/lib") + rule + change_header() + entry("A.B.C", "CAT1", "VS", "F2") +
             entry("L.I.B", "__LIB", "VS", "LF") + rule,
         "",
         0,
         {{"out.map", with_lines(vmap, {{"A.B.C", "A.B.C;CAT1;VS;F2;;0;"}, {"L.I.B", "L.I.B;__LIB;VS;LF;;0;"}})}}},
        {"an entry that already has the table's values is still modified",
         {{"in.map", "V.S;CAT1;VS;VFILE;rp;0;\n"}, {"t.fct", "F DFHFCT\n DATASET=VFILE\n DSNAME=V.S\n"}},
         vargs({"-P", "-o", "out.map"}),
         change_header() + entry("V.S", "CAT1", "VS", "VFILE") + rule,
         "",
         0,
         {{"out.map", "V.S;CAT1;VS;VFILE;rp;0;\n"}}},
        {"-e has no effect in the VSAM action",
         {{"in.map", vmap}, {"t.fct", fct_ok}},
         vargs({"-e", "-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map",
           with_lines(vmap, {{"A.B.C", "A.B.C;CAT1;VS;CUSTFILE;;0;"}, {"G.D.G", "G.D.G;CAT2;VS;GDGFILE;;0;"}})}}},
        {"the table cannot be opened",
         {{"in.map", vmap}},
         {"-i", "in.map", "-V", "nofile", "-p"},
         "",
         no_file + msg(54, "(S) ERROR accessing input file nofile for VSAM, errno=2. Command aborted."),
         2},
        {"a long line is one line",
         {{"in.map", vmap},
          {"t.fct", "F1 DFHFCT\n   DATASET=F1," + std::string(5000, ' ') + "DSNAME=ZZ\n   DSNAME=A.B.C\n* " +
                        std::string(5000, 'x') + "\n   DATASET=\n"}},
         vargs({}),
         "",
         msg(60, "(S) ERROR.Missing DATASET value in VSAM table at line 5. Command aborted."),
         2},
        {"a long line read whole gives its first value",
         {{"in.map", vmap},
          {"t.fct", "F1 DFHFCT\n   DATASET=F1," + std::string(5000, ' ') + "DSNAME=ZZ\n   DSNAME=A.B.C\n"}},
         vargs({"-p"}),
         search_header() + entry("A.B.C", "CAT1", "FS", "/u/abc") + rule,
         "",
         0},
        {"a file name of 1024 characters fits the mapped name",
         {{"in.map", vmap}, {"t.fct", "F1 DFHFCT\n DATASET=" + name_1024 + "\n DSNAME=A.B.C\n"}},
         vargs({"-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map", with_lines(vmap, {{"A.B.C", "A.B.C;CAT1;VS;" + name_1024 + ";;0;"}})}}},
        {"a file name longer than the mapped name",
         {{"in.map", vmap}, {"t.fct", "F1 DFHFCT\n DATASET=" + long_name + "\n DSNAME=A.B.C\n"}},
         vargs({"-p", "-o", "out.map"}),
         search_header() + entry("A.B.C", "CAT1", "FS", "/u/abc") + rule,
         msg(95, "(S) ERROR mapped pathname " + long_name + " exceedes the limit of 1024. Command aborted."),
         2,
         {{"out.map", std::nullopt}}},
        {"the reader's warning about the map makes the status 1",
         {{"in.map", vmap + "BAD\n"}, {"t.fct", fct_ok}},
         vargs({"-o", "out.map"}),
         "",
         msg(25, "(W) WARNING. Invalid Dataset Name in in.map at line 6."),
         1,
         {{"out.map",
           with_lines(vmap, {{"A.B.C", "A.B.C;CAT1;VS;CUSTFILE;;0;"}, {"G.D.G", "G.D.G;CAT2;VS;GDGFILE;;0;"}})}}},
    };
    run_cases(cases);
}

TEST(CrosscheckVsam, CedaTableListsUpdatesOrRefuses)
{
    const std::string long_name(1025, 'F');
    const std::vector<table_case> cases = {
        {"FILE( and DSNAME( pairs in file order",
         {{"in.map", vmap},
          {"t.csd",
           "DEFINE FILE(IGNORED) GROUP(G1) DSNAME(A.B.CD)\n"
           "  FILE(CUSTFILE) GROUP(G1) DESCRIPTION(X)\n"
           "  DSNAME(A.B.C)\n"
           "\t- FILE(GDGFILE)\n"
           " -\tDSNAME(G.D.G) RECORDFORMAT(F)\n"}},
         cargs({"-p", "-P", "-o", "out.map"}),
         search_header() + entry("A.B.C", "CAT1", "FS", "/u/abc") + entry("G.D.G", "CAT2", "FS", "/u/gdg", "5") + rule +
             change_header() + entry("A.B.C", "CAT1", "VS", "CUSTFILE") + entry("G.D.G", "CAT2", "VS", "GDGFILE") + rule,
         "",
         0,
         {{"out.map",
           with_lines(vmap, {{"A.B.C", "A.B.C;CAT1;VS;CUSTFILE;;0;"}, {"G.D.G", "G.D.G;CAT2;VS;GDGFILE;;0;"}})}}},
        {"listing in table order",
         {{"in.map", vmap}, {"t.csd", "FILE(LF)\nDSNAME(L.I.B)\nFILE(AF)\nDSNAME(A.B.C)\nFILE(A2)\nDSNAME(A.B.C)\n"}},
         cargs({"-p", "-P"}),
         search_header() + entry("L.I.B", "__LIB", "FS", "/u/lib") + entry("A.B.C", "CAT1", "FS", "/u/abc") +
             entry("A.B.C", "CAT1", "FS", "/u/abc") + rule + change_header() + entry("A.B.C", "CAT1", "VS", "A2") +
             entry("L.I.B", "__LIB", "VS", "LF") + rule,
         "",
         0},
        {"empty table without listing",
         {{"in.map", vmap}, {"t.csd", ""}},
         cargs({"-o", "out.map"}),
         "",
         no_match_63_csd,
         1,
         {{"out.map", std::nullopt}}},
        {"empty table with listing",
         {{"in.map", vmap}, {"t.csd", ""}},
         cargs({"-p"}),
         search_header() + rule,
         msg(64, "(W) WARNING:No matching entries found between in.map and t.csd."),
         1},
        {"DSNAME( before any FILE(",
         {{"in.map", vmap}, {"t.csd", "* comment\n  DSNAME(A.B.C) X\n"}},
         cargs({}),
         "",
         msg(48, "(S) Invalid entry in VSAM Table, line 2, DSNAME(A.B.C. Command aborted."),
         2},
        {"two FILE( without DSNAME( between them",
         {{"in.map", vmap}, {"t.csd", "FILE(F1)\n  --FILE(F2) GROUP(G)\nDSNAME(A.B.C)\n"}},
         cargs({}),
         "",
         msg(45, "(S) Invalid entry in VSAM Table, line 2, FILE(F2. Command aborted."),
         2},
        {"an empty FILE( while one is pending",
         {{"in.map", vmap}, {"t.csd", "FILE(F1)\nFILE()\n"}},
         cargs({}),
         "",
         msg(45, "(S) Invalid entry in VSAM Table, line 2, FILE(. Command aborted."),
         2},
        {"FILE( without a closing parenthesis, quoted with its line end",
         {{"in.map", vmap}, {"t.csd", "  FILE(F2 GROUP\n"}},
         cargs({}),
         "",
         msg(47, "(S) Invalid entry in VSAM Table, line 1, FILE(F2 GROUP\n. Command aborted."),
         2},
        {"FILE( without parenthesis while a file is pending",
         {{"in.map", vmap}, {"t.csd", "FILE(F1)\n\t-FILE(F2\r\n"}},
         cargs({}),
         "",
         msg(47, "(S) Invalid entry in VSAM Table, line 2, FILE(F2\r\n. Command aborted."),
         2},
        {"DSNAME( without parenthesis and no file pending",
         {{"in.map", vmap}, {"t.csd", "DSNAME(A.B.C\n"}},
         cargs({}),
         "",
         msg(50, "(S) Invalid entry in VSAM Table, line 1, DSNAME(A.B.C\n. Command aborted."),
         2},
        {"DSNAME( without parenthesis on a last line without line end",
         {{"in.map", vmap}, {"t.csd", "FILE(F1)\nDSNAME(A.B.C"}},
         cargs({}),
         "",
         msg(50, "(S) Invalid entry in VSAM Table, line 2, DSNAME(A.B.C. Command aborted."),
         2},
        {"an empty DSNAME( drops the pending file",
         {{"in.map", vmap}, {"t.csd", "FILE(F1)\nDSNAME()\nFILE(F2)\nDSNAME(A.B.C)\n"}},
         cargs({"-P"}),
         change_header() + entry("A.B.C", "CAT1", "VS", "F2") + rule,
         "",
         0},
        {"an empty DSNAME( with nothing pending afterwards",
         {{"in.map", vmap}, {"t.csd", "FILE(F1)\nDSNAME()\nDSNAME(A.B.C)\n"}},
         cargs({}),
         "",
         msg(48, "(S) Invalid entry in VSAM Table, line 3, DSNAME(A.B.C. Command aborted."),
         2},
        {"an empty FILE( leaves nothing pending",
         {{"in.map", vmap}, {"t.csd", "FILE()\nDSNAME(A.B.C)\n"}},
         cargs({}),
         "",
         msg(48, "(S) Invalid entry in VSAM Table, line 2, DSNAME(A.B.C. Command aborted."),
         2},
        {"a FILE( at the end is dropped",
         {{"in.map", vmap}, {"t.csd", "FILE(F1)\nDSNAME(A.B.C)\nFILE(F2)\n"}},
         cargs({"-P"}),
         change_header() + entry("A.B.C", "CAT1", "VS", "F1") + rule,
         "",
         0},
        {"blanks inside the parentheses stay",
         {{"in.map", vmap}, {"t.csd", "FILE( F 1 )\nDSNAME(A.B.C)\nFILE(F2)\nDSNAME( A.B.CD)\n"}},
         cargs({"-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map", with_lines(vmap, {{"A.B.C", "A.B.C;CAT1;VS; F 1 ;;0;"}})}}},
        {"lower-case keywords and lines behind a word are ignored",
         {{"in.map", vmap}, {"t.csd", "file(F1)\ndsname(A.B.C)\nDEFINE FILE(F2)\nX DSNAME(A.B.C)\n"}},
         cargs({}),
         "",
         no_match_63_csd,
         1},
        {"a DSNAME( on the FILE( line is not read; the value ends at the first parenthesis",
         {{"in.map", vmap}, {"t.csd", "FILE(F1)X) DSNAME(A.B.C)\nDSNAME(A.B.CD)Y)\n"}},
         cargs({"-P"}),
         change_header() + entry("A.B.CD", "CAT1", "VS", "F1") + rule,
         "",
         0},
        {"the table cannot be opened",
         {{"in.map", vmap}},
         {"-i", "in.map", "-v", "nofile"},
         "",
         no_file + msg(44, "(S) ERROR accessing input file nofile for VSAM, errno=2. Command aborted."),
         2},
        {"a long line is one line",
         {{"in.map", vmap},
          {"t.csd", "  FILE(F1)" + std::string(5000, ' ') + "DSNAME(ZZ)\nDSNAME(A.B.C)\n" + std::string(5000, '-') +
                        "x\nFILE(F2\n"}},
         cargs({}),
         "",
         msg(47, "(S) Invalid entry in VSAM Table, line 4, FILE(F2\n. Command aborted."),
         2},
        {"a file name longer than the mapped name",
         {{"in.map", vmap}, {"t.csd", "FILE(" + long_name + ")\nDSNAME(A.B.C)\n"}},
         cargs({"-o", "out.map"}),
         "",
         msg(95, "(S) ERROR mapped pathname " + long_name + " exceedes the limit of 1024. Command aborted."),
         2,
         {{"out.map", std::nullopt}}},
    };
    run_cases(cases);
}

// ---------------------------------------------------------------- GDG

const std::string gmap =
    "A.B.C;CAT1;FS;/u/abc;;0;\n"
    "A.B.CD;CAT1;FS;/u/abcd;;0;\n"
    "V.S.A;CAT1;VS;/u/vsa;;0;\n"
    "L.I.B;__LIB;FS;/u/lib;;0;\n"
    "G.D.G;CAT2;FS;/u/gdg;;5;\n"
    "T.A.B\t7;CAT1;FS;/u/tab;;0;\n";

std::vector<std::string> gargs(std::vector<std::string> more)
{
    std::vector<std::string> a = {"-i", "in.map", "-N", "t.gdg"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

std::string g68(int line)
{
    return msg(68, "(W) WARNING: Invalid GDG entry in the input GDG_Table at line " + std::to_string(line) + ".");
}
std::string g72(int line)
{
    return msg(72,
               "(S) ERROR. Missing GDG number in the GDG table at line " + std::to_string(line) + ". Command aborted.");
}
std::string g73(int line)
{
    return msg(73, "(S) ERROR.GDG number is not a valid two digit number at line " + std::to_string(line) +
                       ". Command aborted.");
}
std::string g74(int line)
{
    return msg(74, "(S) ERROR.GDG number is not a valid two digit number at line " + std::to_string(line) +
                       ". Command aborted.");
}
std::string g76(const std::string& ds)
{
    return msg(76, "(W) WARNING: Invalid file type for update to GDG, dataset " + ds + " not updated");
}
const std::string g77 = msg(77, "(W) WARNING:No matching entries found between in.map and t.gdg.");

TEST(CrosscheckGdg, GdgTableListsUpdatesOrRefuses)
{
    const std::vector<table_case> cases = {
        {"numbers stored as written, listing before the update",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 5\nG.D.G 07\n"}},
         gargs({"-p", "-P", "-o", "out.map"}),
         search_header() + entry("A.B.C", "CAT1", "FS", "/u/abc") + entry("G.D.G", "CAT2", "FS", "/u/gdg", "5") + rule +
             change_header() + entry("A.B.C", "CAT1", "FS", "/u/abc", "5") + entry("G.D.G", "CAT2", "FS", "/u/gdg", "07") +
             rule,
         "",
         0,
         {{"out.map",
           with_lines(gmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;;5;"}, {"G.D.G", "G.D.G;CAT2;FS;/u/gdg;;07;"}})}}},
        {"listing in table order; 0 and 99 accepted",
         {{"in.map", gmap}, {"t.gdg", "G.D.G 0\nA.B.CD 99\n"}},
         gargs({"-p", "-P", "-o", "out.map"}),
         search_header() + entry("G.D.G", "CAT2", "FS", "/u/gdg", "5") + entry("A.B.CD", "CAT1", "FS", "/u/abcd") + rule +
             change_header() + entry("A.B.CD", "CAT1", "FS", "/u/abcd", "99") + entry("G.D.G", "CAT2", "FS", "/u/gdg") +
             rule,
         "",
         0,
         {{"out.map",
           with_lines(gmap, {{"A.B.CD", "A.B.CD;CAT1;FS;/u/abcd;;99;"}, {"G.D.G", "G.D.G;CAT2;FS;/u/gdg;;0;"}})}}},
        {"100 is too big", {{"in.map", gmap}, {"t.gdg", "A.B.C 5\nA.B.CD 100\n"}}, gargs({"-p"}), "", g74(2), 2},
        {"9999 is too big", {{"in.map", gmap}, {"t.gdg", "A.B.C 9999\n"}}, gargs({}), "", g74(1), 2},
        {"a letter in the number", {{"in.map", gmap}, {"t.gdg", "A.B.C 1A\n"}}, gargs({}), "", g73(1), 2},
        {"a letter is found before the value is judged",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 100A\n"}},
         gargs({}),
         "",
         g73(1),
         2},
        {"signs and points pass and are stored as written",
         {{"in.map", gmap}, {"t.gdg", "A.B.C -3\nA.B.CD 7.\nG.D.G +5\n"}},
         gargs({"-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map", with_lines(gmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;;-3;"},
                                        {"A.B.CD", "A.B.CD;CAT1;FS;/u/abcd;;7.;"},
                                        {"G.D.G", "G.D.G;CAT2;FS;/u/gdg;;+5;"}})}}},
        {"a name followed by blanks only",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 1\nA.B.C   \n"}},
         gargs({}),
         "",
         g72(2),
         2},
        {"a name followed by a blank and a tab",
         {{"in.map", gmap}, {"t.gdg", "A.B.C \t\r\n"}},
         gargs({}),
         "",
         g72(1),
         2},
        {"lines without blank or tab are skipped with a warning, the status stays 0",
         {{"in.map", gmap}, {"t.gdg", "A.B.C\n\n   \nA.B.CD 3\n\t\n"}},
         gargs({"-P", "-o", "out.map"}),
         change_header() + entry("A.B.CD", "CAT1", "FS", "/u/abcd", "3") + rule,
         g68(1) + g68(2) + g68(3) + g68(5),
         0,
         {{"out.map", with_lines(gmap, {{"A.B.CD", "A.B.CD;CAT1;FS;/u/abcd;;3;"}})}}},
        {"a skipped line still counts",
         {{"in.map", gmap}, {"t.gdg", "X\nA.B.C 1A\n"}},
         gargs({}),
         "",
         g68(1) + g73(2),
         2},
        {"no comment syntax", {{"in.map", gmap}, {"t.gdg", "# comment\nA.B.C 1\n"}}, gargs({}), "", g73(1), 2},
        {"a blank is the separator before a tab; a tab alone separates too",
         {{"in.map", gmap}, {"t.gdg", "T.A.B\t7 9\nA.B.C\t8\n"}},
         gargs({"-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map",
           with_lines(gmap, {{"T.A.B\t7", "T.A.B\t7;CAT1;FS;/u/tab;;9;"}, {"A.B.C", "A.B.C;CAT1;FS;/u/abc;;8;"}})}}},
        {"leading blanks and tabs, text after the number, a carriage return",
         {{"in.map", gmap}, {"t.gdg", "  \tA.B.C 7 extra\nA.B.CD  \t 8\r\n"}},
         gargs({"-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map",
           with_lines(gmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;;7;"}, {"A.B.CD", "A.B.CD;CAT1;FS;/u/abcd;;8;"}})}}},
        {"VSAM and library entries are refused, without FS match the run stops",
         {{"in.map", gmap}, {"t.gdg", "V.S.A 3\nL.I.B 4\n"}},
         gargs({"-p", "-P", "-o", "out.map"}),
         search_header() + entry("V.S.A", "CAT1", "VS", "/u/vsa") + entry("L.I.B", "__LIB", "FS", "/u/lib") + rule,
         g76("V.S.A") + g76("L.I.B") + g77,
         1,
         {{"out.map", std::nullopt}}},
        {"a refused entry beside an updated one leaves the status 0",
         {{"in.map", gmap}, {"t.gdg", "V.S.A 3\nA.B.C 4\n"}},
         gargs({"-P", "-o", "out.map"}),
         change_header() + entry("A.B.C", "CAT1", "FS", "/u/abc", "4") + rule,
         g76("V.S.A"),
         0,
         {{"out.map", with_lines(gmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;;4;"}})}}},
        {"empty table with listing",
         {{"in.map", gmap}, {"t.gdg", ""}},
         gargs({"-p", "-o", "out.map"}),
         search_header() + rule,
         msg(75, "(W) WARNING: No matching entries found between in.map and t.gdg."),
         1,
         {{"out.map", std::nullopt}}},
        {"empty table without listing", {{"in.map", gmap}, {"t.gdg", ""}}, gargs({"-P"}), "", g77, 1},
        {"the table cannot be opened",
         {{"in.map", gmap}},
         {"-i", "in.map", "-N", "nofile"},
         "",
         no_file + msg(65, "(S) ERROR accessing input file nofile for GDG, errno=2. Command aborted."),
         2},
        {"four characters fit, five do not",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 0005\nA.B.CD 00005\n"}},
         gargs({}),
         "",
         g74(2),
         2},
        {"four characters stored",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 0005\n"}},
         gargs({"-o", "out.map"}),
         "",
         "",
         0,
         {{"out.map", with_lines(gmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;;0005;"}})}}},
        {"the last line for a dataset counts",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 1\nA.B.C 2\n"}},
         gargs({"-p", "-P"}),
         search_header() + entry("A.B.C", "CAT1", "FS", "/u/abc") + entry("A.B.C", "CAT1", "FS", "/u/abc") + rule +
             change_header() + entry("A.B.C", "CAT1", "FS", "/u/abc", "2") + rule,
         "",
         0},
        {"a long line is one line",
         {{"in.map", gmap}, {"t.gdg", "A.B.C 7" + std::string(5000, ' ') + "x\n"}},
         gargs({"-P"}),
         change_header() + entry("A.B.C", "CAT1", "FS", "/u/abc", "7") + rule,
         "",
         0},
    };
    run_cases(cases);
}

// ---------------------------------------------------------------- RECORD PROPERTY

const std::string rmap =
    "A.B.C;CAT1;FS;/u/abc;;0;\n"
    "A.B.CD;CAT1;FS;/u/abcd;old.trel;0;\n"
    "V.S.A;CAT1;VS;/u/vsa;;0;\n"
    "L.I.B;__LIB;FS;/u/lib;;0;\n"
    "G.D.G;CAT2;FS;/u/gdg;;5;\n";

std::vector<std::string> rargs(std::vector<std::string> more)
{
    std::vector<std::string> a = {"-i", "in.map", "-r", "t.rec"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

std::string r120(int line)
{
    return msg(120, "(S) ERROR:Missing dataset name in Record Descriptor Table at line " + std::to_string(line) +
                        ". Command aborted.");
}
std::string r122(int line)
{
    return msg(122, "(S) ERROR: Invalid Record in Record Descriptor Table at line " + std::to_string(line) +
                        ". Command aborted.");
}
std::string r124(int line)
{
    return msg(124, "(S) ERROR: Invalid Record in Record Descriptor Table at line " + std::to_string(line) +
                        ". Command aborted.");
}

TEST(CrosscheckRecprop, RecordTableWritesPropertyFilesOrRefuses)
{
    // props + "/." repeated: with "/F80.trel" exactly 1023 and 1024 characters.
    std::string dir_1014 = "prop";
    for (int i = 0; i < 505; ++i) dir_1014 += "/.";
    std::string dir_1015 = "props";
    for (int i = 0; i < 505; ++i) dir_1015 += "/.";
    const std::string path_1023 = dir_1014 + "/F80.trel";
    const std::string path_1024 = dir_1015 + "/F80.trel";

    const std::vector<table_case> cases = {
        {"one file, its path in the entry",
         {{"in.map", rmap}, {"t.rec", "A.B.C F 80\n"}},
         rargs({"-R", "props", "-p", "-P", "-o", "out.map"}),
         search_header() + entry("A.B.C", "CAT1", "FS", "/u/abc") + rule + change_header() +
             entry("A.B.C", "CAT1", "FS", "/u/abc") + rule,
         "",
         0,
         {{"props/F80.trel", "record 80\n"},
          {"out.map", with_lines(rmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;props/F80.trel;0;"}})}},
         {"props"},
         {{"props", {"F80.trel"}}}},
        {"codes V, other, and lower case",
         {{"in.map", rmap}, {"t.rec", "A.B.C V 256\nA.B.CD FB 80\nG.D.G f 80\nV.S.A v 1\n"}},
         rargs({"-R", "props", "-o", "out.map"}),
         "",
         "",
         0,
         {{"props/V256.trel", "recordv 256\n"},
          {"props/FB80.trel", "FB 80\n"},
          {"props/f80.trel", "f 80\n"},
          {"props/v1.trel", "v 1\n"},
          {"out.map", with_lines(rmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;props/V256.trel;0;"},
                                        {"A.B.CD", "A.B.CD;CAT1;FS;/u/abcd;props/FB80.trel;0;"},
                                        {"G.D.G", "G.D.G;CAT2;FS;/u/gdg;props/f80.trel;5;"},
                                        {"V.S.A", "V.S.A;CAT1;VS;/u/vsa;props/v1.trel;0;"}})}},
         {"props"},
         {{"props", {"FB80.trel", "V256.trel", "f80.trel", "v1.trel"}}}},
        {"a directory with a trailing slash",
         {{"in.map", rmap}, {"t.rec", "A.B.C F 80\n"}},
         rargs({"-R", "props/", "-o", "out.map"}),
         "",
         "",
         0,
         {{"props/F80.trel", "record 80\n"},
          {"out.map", with_lines(rmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;props//F80.trel;0;"}})}},
         {"props"}},
        {"shared file; VSAM, library and GDG entries; listing in table order",
         {{"in.map", rmap}, {"t.rec", "G.D.G F 80\nV.S.A F 80\nL.I.B F 80\n"}},
         rargs({"-R", "props", "-p", "-P", "-o", "out.map"}),
         search_header() + entry("G.D.G", "CAT2", "FS", "/u/gdg", "5") + entry("V.S.A", "CAT1", "VS", "/u/vsa") +
             entry("L.I.B", "__LIB", "FS", "/u/lib") + rule + change_header() + entry("V.S.A", "CAT1", "VS", "/u/vsa") +
             entry("L.I.B", "__LIB", "FS", "/u/lib") + entry("G.D.G", "CAT2", "FS", "/u/gdg", "5") + rule,
         "",
         0,
         {{"props/F80.trel", "record 80\n"},
          {"out.map", with_lines(rmap, {{"G.D.G", "G.D.G;CAT2;FS;/u/gdg;props/F80.trel;5;"},
                                        {"V.S.A", "V.S.A;CAT1;VS;/u/vsa;props/F80.trel;0;"},
                                        {"L.I.B", "L.I.B;__LIB;FS;/u/lib;props/F80.trel;0;"}})}},
         {"props"},
         {{"props", {"F80.trel"}}}},
        {"an existing file is emptied and written anew",
         {{"in.map", rmap}, {"t.rec", "A.B.C F 80\n"}, {"props/F80.trel", "junk\nmore junk\n"}},
         rargs({"-R", "props"}),
         "",
         "",
         0,
         {{"props/F80.trel", "record 80\n"}},
         {"props"}},
        {"every line for a dataset writes its file, the last path stays",
         {{"in.map", rmap}, {"t.rec", "A.B.C F 80\nA.B.C V 90\n"}},
         rargs({"-R", "props", "-P", "-o", "out.map"}),
         change_header() + entry("A.B.C", "CAT1", "FS", "/u/abc") + rule,
         "",
         0,
         {{"props/F80.trel", "record 80\n"},
          {"props/V90.trel", "recordv 90\n"},
          {"out.map", with_lines(rmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;props/V90.trel;0;"}})}},
         {"props"}},
        {"a directory that does not exist",
         {{"in.map", rmap}, {"t.rec", "A.B.C F 80\nA.B.CD F 80\n"}},
         rargs({"-R", "nodir", "-o", "out.map"}),
         "",
         no_file +
             msg(127,
                 "(S) ERROR opening file nodir/F80.trel to write record property, for the dataset A.B.C, errno=2. "
                 "Command aborted."),
         2,
         {{"out.map", std::nullopt}}},
        {"a path of 1023 characters",
         {{"in.map", rmap}, {"t.rec", "A.B.C F 80\n"}},
         rargs({"-R", dir_1014, "-o", "out.map"}),
         "",
         "",
         0,
         {{"prop/F80.trel", "record 80\n"},
          {"out.map", with_lines(rmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;" + path_1023 + ";0;"}})}},
         {"prop"}},
        {"a path of 1024 characters",
         {{"in.map", rmap}, {"t.rec", "A.B.C F 80\n"}},
         rargs({"-R", dir_1015, "-o", "out.map"}),
         "",
         msg(126,
             "(S) ERROR:Size of Record Property " + path_1024 + " exceedes the limit of 1024 bytes. Command aborted."),
         2,
         {{"out.map", std::nullopt}},
         {"props"},
         {{"props", {}}}},
        {"no -R: the listing, then the refusal with the usage",
         {{"in.map", rmap}, {"t.rec", "A.B.C F 80\n"}},
         rargs({"-p", "-o", "out.map"}),
         search_header() + entry("A.B.C", "CAT1", "FS", "/u/abc") + rule + help_hint,
         msg(125, "(S) ERROR:Directory pathname must be specified with -R command option. Command aborted."),
         2,
         {{"out.map", std::nullopt}}},
        {"no -R and nothing matching: the directory is asked for first",
         {{"in.map", rmap}, {"t.rec", "X.Y F 80\n"}},
         rargs({}),
         help_hint,
         msg(125, "(S) ERROR:Directory pathname must be specified with -R command option. Command aborted."),
         2},
        {"empty table with listing: the table is named first",
         {{"in.map", rmap}, {"t.rec", ""}},
         rargs({"-R", "props", "-p", "-o", "out.map"}),
         search_header() + rule,
         msg(129, "(W) WARNING:No matching entries found between t.rec and in.map."),
         1,
         {{"out.map", std::nullopt}},
         {"props"},
         {{"props", {}}}},
        {"no match without listing",
         {{"in.map", rmap}, {"t.rec", "X.Y F 80\na.b.c F 80\n"}},
         rargs({"-R", "props", "-P", "-o", "out.map"}),
         "",
         msg(128, "(W) WARNING. No matching entries found between in.map and t.rec\n"),
         1,
         {{"out.map", std::nullopt}},
         {"props"},
         {{"props", {}}}},
        {"leading blanks and tabs, carriage return, tabs only, a fourth field",
         {{"in.map", rmap}, {"t.rec", "  \tA.B.C F 80\r\nA.B.CD\tV\t9\nG.D.G FB 12 extra\n"}},
         rargs({"-R", "props", "-o", "out.map"}),
         "",
         "",
         0,
         {{"props/F80.trel", "record 80\n"},
          {"props/V9.trel", "recordv 9\n"},
          {"props/FB12.trel", "FB 12\n"},
          {"out.map", with_lines(rmap, {{"A.B.C", "A.B.C;CAT1;FS;/u/abc;props/F80.trel;0;"},
                                        {"A.B.CD", "A.B.CD;CAT1;FS;/u/abcd;props/V9.trel;0;"},
                                        {"G.D.G", "G.D.G;CAT2;FS;/u/gdg;props/FB12.trel;5;"}})}},
         {"props"}},
        {"an untested length",
         {{"in.map", rmap}, {"t.rec", "A.B.C F ABC\n"}},
         rargs({"-R", "props"}),
         "",
         "",
         0,
         {{"props/FABC.trel", "record ABC\n"}},
         {"props"}},
        {"a last empty line",
         {{"in.map", rmap}, {"t.rec", "A.B.C F 80\n\n"}},
         rargs({"-R", "props"}),
         "",
         r120(2),
         2,
         {},
         {"props"},
         {{"props", {}}}},
        {"a line of blanks and tabs",
         {{"in.map", rmap}, {"t.rec", "A.B.C F 80\n \t \nX Y Z\n"}},
         rargs({"-R", "props"}),
         "",
         r120(2),
         2},
        {"a carriage return alone", {{"in.map", rmap}, {"t.rec", "\r\n"}}, rargs({"-R", "props"}), "", r120(1), 2},
        {"a dataset name alone",
         {{"in.map", rmap}, {"t.rec", "A.B.C F 80\nA.B.C\n"}},
         rargs({"-R", "props"}),
         "",
         r122(2),
         2},
        {"a dataset name and a blank",
         {{"in.map", rmap}, {"t.rec", "A.B.C \n"}},
         rargs({"-R", "props"}),
         "",
         r122(1),
         2},
        {"no record length", {{"in.map", rmap}, {"t.rec", "A.B.C F\n"}}, rargs({"-R", "props"}), "", r124(1), 2},
        {"no record length behind a blank",
         {{"in.map", rmap}, {"t.rec", "A.B.C F \n"}},
         rargs({"-R", "props"}),
         "",
         r124(1),
         2},
        {"the text ends at a carriage return",
         {{"in.map", rmap}, {"t.rec", "A.B.C F\r 80\n"}},
         rargs({"-R", "props"}),
         "",
         r124(1),
         2},
        {"a tab then a blank: split at the blank",
         {{"in.map", rmap}, {"t.rec", "A.B.C\tF 80\n"}},
         rargs({"-R", "props"}),
         "",
         r124(1),
         2},
        {"a code with a slash",
         {{"in.map", rmap}, {"t.rec", "A.B.C F/x 80\n"}},
         rargs({"-R", "props"}),
         "",
         r122(1),
         2},
        {"a length with a slash",
         {{"in.map", rmap}, {"t.rec", "A.B.C F ../80\n"}},
         rargs({"-R", "props"}),
         "",
         r124(1),
         2},
        {"the table cannot be opened",
         {{"in.map", rmap}},
         {"-i", "in.map", "-r", "nofile", "-R", "props"},
         "",
         no_file + msg(117, "(S) ERROR accessing input file nofile for modifying RECORD PROPERTIES. Command aborted."),
         2},
        {"a long line is one line",
         {{"in.map", rmap}, {"t.rec", "A.B.C F 80" + std::string(5000, ' ') + "\n"}},
         rargs({"-R", "props"}),
         "",
         "",
         0,
         {{"props/F80.trel", "record 80\n"}},
         {"props"}},
    };
    run_cases(cases);
}

// A map with repeated dataset names against tables that name them in another
// order: the listing follows the table, and for each table line the map.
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
    run_cases({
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

// ---------------------------------------------------------------- dispatch

TEST(CrosscheckDispatch, OptionsChooseOneTableActionOrAreRefused)
{
    const std::string map = "A.B.C;CAT1;FS;/u/abc;;0;\n";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"in.map", map}, {"t.fct", "F DFHFCT\n DATASET=X\n DSNAME=A.B.C\n"}, {"old.map", ""}};
    const std::string unexpected = "(S) ERROR: unexpected option ";
    const std::vector<table_case> cases = {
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
    run_cases(cases);
}

}  // namespace
