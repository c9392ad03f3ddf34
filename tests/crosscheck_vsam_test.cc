// The VSAM actions end to end, each case worked out from the documented
// behaviour alone: FCT-macro (-V) and CEDA (-v) tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crosscheck_tables.h"

namespace {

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
    const std::vector<trel_case> cases = {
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
    expect_runs(cases);
}

TEST(CrosscheckVsam, CedaTableListsUpdatesOrRefuses)
{
    const std::string long_name(1025, 'F');
    const std::vector<trel_case> cases = {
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
    expect_runs(cases);
}

}  // namespace
