#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "listing.h"
#include "run_trel.h"

namespace {

// A plain entry, a GDG, a library, and names that differ from A.B only in
// case or by a further qualifier; A.B stands twice.
const std::string map_text =
    "A.B;CAT1;FS;/x/a;;0;\n"
    "G.D;CAT1;FS;/x/g;/r/g;5;\n"
    "L.B;__LIB;FS;/x/l;;0;\n"
    "a.b;CAT1;FS;/x/lc;;0;\n"
    "A.B.C;CAT1;FS;/x/abc;;0;\n"
    "A.B;CAT2;VS;/x/a2;;0;\n";

std::string fatal(const std::string& text)
{
    return banner(text);
}

// A complete FCT table: an opening macro without operands, two file macros
// with continuation marks, a closing macro.
const std::string fct_table =
    "         DFHFCT TYPE=INITIAL\n"
    "CUST     DFHFCT TYPE=DATASET,                                         X\n"
    "               DATASET=CUSTFILE,                                      X\n"
    "               DSNAME=A.B\n"
    "GENS     DFHFCT TYPE=DATASET,\n"
    "               DSNAME=G.D,\n"
    "               DATASET=GENFILE\n"
    "         DFHFCT TYPE=FINAL\n"
    "         END\n";

const std::string both_changed =
    "A.B;CAT1;VS;CUSTFILE;;0;\n"
    "G.D;CAT1;VS;GENFILE;/r/g;0;\n"
    "L.B;__LIB;FS;/x/l;;0;\n"
    "a.b;CAT1;FS;/x/lc;;0;\n"
    "A.B.C;CAT1;FS;/x/abc;;0;\n"
    "A.B;CAT2;VS;CUSTFILE;;0;\n";

const std::string both_listed =
    search_header() + plain_line("A.B", "CAT1", "FS", "/x/a") + plain_line("A.B", "CAT2", "VS", "/x/a2") +
    gdg_line("G.D", "CAT1", "/x/g", "5") + rule;

const std::string both_reported =
    change_header() + plain_line("A.B", "CAT1", "VS", "CUSTFILE") + plain_line("G.D", "CAT1", "VS", "GENFILE") +
    plain_line("A.B", "CAT2", "VS", "CUSTFILE") + rule;

std::string only_changed(const std::string& first, const std::string& second)
{
    return "A.B;CAT1;VS;" + first + ";;0;\n"
           "G.D;CAT1;FS;/x/g;/r/g;5;\n"
           "L.B;__LIB;FS;/x/l;;0;\n"
           "a.b;CAT1;FS;/x/lc;;0;\n"
           "A.B.C;CAT1;FS;/x/abc;;0;\n"
           "A.B;CAT2;VS;" + second + ";;0;\n";
}

const std::string no_match_64 =
    fatal("FM0064(W) WARNING:No matching entries found between in.map and t.tab.");
const std::string no_match_63 =
    fatal("FM0063(W) WARNING. No matching entries found between in.map and t.tab\n");

TEST(VsamFct, ReadsDefinitionsAndUpdates)
{
    const std::string a_only = "X DFHFCT\n DATASET=F1\n DSNAME=A.B\n";
    expect_runs({
        {"full table, -p -P -o", map_text, {"-V", "t.tab", "-p", "-P", "-o", "out.map"},
         both_listed + both_reported, "", 0, both_changed,
         {{"t.tab", fct_table}}},
        {"update alone writes the map", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", "", 0, both_changed,
         {{"t.tab", fct_table}}},
        {"no table macro at all: operands before any macro are ignored", map_text, {"-V", "t.tab", "-p"},
         search_header() + rule, no_match_64, 1, std::nullopt,
         {{"t.tab", " DATASET=EARLY\n DSNAME=A.B\n DATASET=,\n"}}},
        {"operands before the first macro belong to no definition", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("F1", "F1"),
         {{"t.tab", " DATASET=EARLY,\n DSNAME=G.D\nX DFHFCT\n DATASET=F1\n DSNAME=A.B\n"}}},
        {"value ends at comma, blank, tab or carriage return", map_text, {"-V", "t.tab", "-P"},
         change_header() + plain_line("A.B", "CAT1", "VS", "F1") + plain_line("G.D", "CAT1", "VS", "F2") +
             plain_line("A.B", "CAT2", "VS", "F1") + rule,
         "", 0, std::nullopt,
         {{"t.tab", "X DFHFCT\n DATASET=F1\tREST\n DSNAME=A.B  X\r\n"
                    "Y DFHFCT\n DATASET=F2\r\n DSNAME=G.D\r\n"}}},
        {"last line without line end", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("F1", "F1"),
         {{"t.tab", "X DFHFCT\n DATASET=F1\n DSNAME=A.B"}}},
        {"the TYPE=FILE table rewritten in the TYPE=DATASET spelling", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("ACCTDAT", "ACCTDAT"),
         {{"t.tab", "ACCTDAT  DFHFCT TYPE=DATASET,ACCMETH=BDAM,              X\n"
                    "               DATASET=ACCTDAT,                         X\n"
                    "               DSNAME=A.B,DISP=SHR\n"
                    "         DFHFCT TYPE=FINAL\n"}}},
        {"operand on the macro line or after another operand is not read", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("F1", "F1"),
         {{"t.tab", "X DFHFCT TYPE=DATASET,DATASET=NOTREAD,\n TYPE=X,DATASET=NOTREAD2\n DATASET=F1\n DSNAME=A.B\n"
                    "Y DFHFCT DSNAME=G.D\n"}}},
        {"tab-indented and lower-case operands are ignored", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("F2", "F2"),
         {{"t.tab", a_only + "Y DFHFCT\n\tDATASET=TABBED\n dataset=LOWER\n DATASET=F2\n\tDSNAME=G.D\n dsname=G.D\n"
                             " DSNAME=A.B\n"}}},
        {"DSNAME= line holding DATASET= sets the file from its first =", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("FROMDSN", "FROMDSN"),
         {{"t.tab", "X DFHFCT\n DSNAME=FROMDSN,DATASET=OTHER\n DSNAME=A.B\n"}}},
        {"the later of two DATASET= lines wins, also after DSNAME=", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("F9", "F9"),
         {{"t.tab", "X DFHFCT\n DATASET=F1\n DSNAME=A.B\n DATASET=F9\n"}}},
        {"a second DSNAME= replaces the first, entry listed once", map_text, {"-V", "t.tab", "-p", "-P"},
         search_header() + gdg_line("G.D", "CAT1", "/x/g", "5") + rule + change_header() +
             plain_line("G.D", "CAT1", "VS", "F1") + rule,
         "", 0, std::nullopt,
         {{"t.tab", "X DFHFCT\n DATASET=F1\n DSNAME=A.B\n DSNAME=G.D\nY DFHFCT\n"}}},
        {"last macro without DSNAME= is dropped silently", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("F1", "F1"),
         {{"t.tab", a_only + "Y DFHFCT\n DATASET=F2\n"}}},
        {"last macro without operands is accepted", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("F1", "F1"),
         {{"t.tab", a_only + "DFHFCT\n"}}},
        {"macros without operands before the first definition are dropped", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("F2", "F2"),
         {{"t.tab", "A DFHFCT\nB DFHFCT\n DATASET=F1\nC DFHFCT\n DATASET=F2\n DSNAME=A.B\n"}}},
        {"empty table with -p", map_text, {"-V", "t.tab", "-p", "-o", "out.map"},
         search_header() + rule, no_match_64, 1, std::nullopt,
         {{"t.tab", ""}}},
        {"empty table without -p", map_text, {"-V", "t.tab", "-P", "-o", "out.map"},
         "", no_match_63, 1, std::nullopt,
         {{"t.tab", ""}}},
    });
}

TEST(VsamFct, MalformedDefinitionEndsTheRun)
{
    const std::string a_only = "X DFHFCT\n DATASET=F1\n DSNAME=A.B\n";
    auto m55 = [](const std::string& label) {
        return fatal("FM0055(S) Missing DATASET parameter in FCT Table prior to the macro " + label +
                     ". Command aborted.");
    };
    auto m56 = [](const std::string& label) {
        return fatal("FM0056(S) Missing DSNAME parameter in FCT Table macro prior to " + label +
                     ". Command aborted.");
    };
    auto m57 = [](const std::string& label) {
        return fatal("FM0057(S) ERROR.Missing DATASET and DSNAME parameters in FCT Table  macro previous to " +
                     label + ". Command aborted.");
    };
    auto m60 = [](int line) {
        return fatal("FM0060(S) ERROR.Missing DATASET value in VSAM table at line " + std::to_string(line) +
                     ". Command aborted.");
    };
    auto m62 = [](int line) {
        return fatal("FM0062(S) ERROR. Missing DSNAME value in VSAM table at line " + std::to_string(line) +
                     ". Command aborted.");
    };
    expect_runs({
        {"55: DSNAME= without DATASET=", map_text, {"-V", "t.tab", "-p"},
         "", m55("Z"), 2, std::nullopt,
         {{"t.tab", a_only + "Y DFHFCT\n DSNAME=G.D\nZ DFHFCT\n"}}},
        {"55: DATASET= lost on the macro line", map_text, {"-V", "t.tab"},
         "", m55(""), 2, std::nullopt,
         {{"t.tab", a_only + "Y DFHFCT DATASET=F2,\n DSNAME=G.D\n  DFHFCT TYPE=FINAL\n"}}},
        {"55 at end of file: last macro without DATASET=", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", m55(""), 2, std::nullopt,
         {{"t.tab", a_only + "Y DFHFCT\n DSNAME=G.D\n"}}},
        {"55 at end of file: only definition without DATASET=", map_text, {"-V", "t.tab", "-p"},
         "", m55(""), 2, std::nullopt,
         {{"t.tab", "Y DFHFCT\n DSNAME=G.D\n"}}},
        {"55: the TYPE=FILE spelling, FILE= on the macro line", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", m55(""), 2, std::nullopt,
         {{"t.tab", "ACCTDAT  DFHFCT TYPE=FILE,ACCMETH=BDAM,FILE=ACCTDAT,    X\n"
                    "               DSNAME=A.B,DISP=SHR\n"
                    "         DFHFCT TYPE=FINAL\n"}}},
        {"56: DATASET= without DSNAME=", map_text, {"-V", "t.tab"},
         "", m56("Z\tDFHFCT\n"), 2, std::nullopt,
         {{"t.tab", a_only + "Y DFHFCT\n DATASET=F2\nZ\tDFHFCT\n"}}},
        {"56: a comment naming the macro opens a new one", map_text, {"-V", "t.tab"},
         "", m56("*"), 2, std::nullopt,
         {{"t.tab", a_only + "Y DFHFCT\n DATASET=F2\n* see DFHFCT above\n DSNAME=G.D\n"}}},
        {"57: macro without operands between two complete ones", map_text, {"-V", "t.tab"},
         "", m57("Z"), 2, std::nullopt,
         {{"t.tab", a_only + "Y DFHFCT TYPE=DATASET\nZ DFHFCT\n DATASET=F3\n DSNAME=G.D\n"}}},
        {"57: label is the whole line when it holds no blank", map_text, {"-V", "t.tab"},
         "", m57("DFHFCT\n"), 2, std::nullopt,
         {{"t.tab", a_only + "Y DFHFCT\nDFHFCT\n"}}},
        {"57: operands only behind another operand", map_text, {"-V", "t.tab"},
         "", m57(""), 2, std::nullopt,
         {{"t.tab", a_only + "Y DFHFCT\n TYPE=DATASET,DATASET=F2,DSNAME=G.D\n   DFHFCT TYPE=FINAL\n"}}},
        {"60: DATASET= with a comma", map_text, {"-V", "t.tab"},
         "", m60(5), 2, std::nullopt,
         {{"t.tab", a_only + "Y DFHFCT\n DATASET=,\n"}}},
        {"60: DATASET= at the line end", map_text, {"-V", "t.tab"},
         "", m60(2), 2, std::nullopt,
         {{"t.tab", "X DFHFCT\n DATASET=\n"}}},
        {"62: DSNAME= with a blank", map_text, {"-V", "t.tab"},
         "", m62(3), 2, std::nullopt,
         {{"t.tab", "X DFHFCT\n DATASET=F1\n DSNAME= A.B\n"}}},
        {"62: DSNAME= with a carriage return", map_text, {"-V", "t.tab"},
         "", m62(2), 2, std::nullopt,
         {{"t.tab", "X DFHFCT\r\n DSNAME=\r\n"}}},
        {"47: a ; in the file name would split the map line", map_text, {"-V", "t.tab", "-o", "out.map"},
         "", fatal("FM0047(S) Invalid entry in VSAM Table, line 5, DATASET=F;2. Command aborted."), 2, std::nullopt,
         {{"t.tab", a_only + "Y DFHFCT\n DATASET=F;2,  X\n"}}},
        {"47: also from a DSNAME= line holding DATASET=", map_text, {"-V", "t.tab"},
         "", fatal("FM0047(S) Invalid entry in VSAM Table, line 2, DSNAME=A;B. Command aborted."), 2, std::nullopt,
         {{"t.tab", "X DFHFCT\n DSNAME=A;B,DATASET=F1\n"}}},
        {"long lines are read whole and counted once", map_text, {"-V", "t.tab"},
         "", m60(3), 2, std::nullopt,
         {{"t.tab", std::string(5000, 'x') + "\nX DFHFCT\n" + std::string(5000, ' ') + "DATASET=,\n"}}},
    });
}

// A CEDA table: a verb line in front of FILE( is no attribute line.
const std::string ceda_table =
    "DEFINE FILE(NOTREAD) GROUP(G1)\n"
    "  FILE(CUSTFILE) GROUP(G1) DSNAME(NOT.READ)\n"
    " -\tDSNAME(A.B) RECORDFORMAT(V)\n"
    "\tDESCRIPTION(CUSTOMERS)\n"
    "-FILE(GENFILE)\n"
    "\t\tDSNAME(G.D)\n";

TEST(VsamCeda, ReadsDefinitionsAndUpdates)
{
    const std::string& changed = both_changed;
    expect_runs({
        {"full table, -p -P -o", map_text, {"-v", "t.tab", "-p", "-P", "-o", "out.map"},
         both_listed + both_reported, "", 0, changed,
         {{"t.tab", ceda_table}}},
        {"empty DSNAME( drops the pending file", map_text, {"-v", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("F2", "F2"),
         {{"t.tab", "FILE(F1)\nDSNAME()\nFILE(F2)\nDSNAME(A.B)\n"}}},
        {"empty FILE( leaves no file pending", map_text, {"-v", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("F1", "F1"),
         {{"t.tab", "FILE()\nFILE(F1)\nDSNAME(A.B)\n"}}},
        {"blanks inside the parentheses are kept", map_text, {"-v", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed(" F 1 ", " F 1 "),
         {{"t.tab", "FILE( F 1 )\nDSNAME(A.B)\n"}}},
        {"a pending file at the end is dropped", map_text, {"-v", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("F1", "F1"),
         {{"t.tab", "FILE(F1)\nDSNAME(A.B)\nFILE(F2)\n"}}},
        {"lower-case keywords are ignored", map_text, {"-v", "t.tab", "-o", "out.map"},
         "", "", 0, only_changed("F1", "F1"),
         {{"t.tab", "FILE(F1)\ndsname(G.D)\nfile(F2)\nDSNAME(A.B)"}}},
        {"dataset name with blanks does not match", map_text, {"-v", "t.tab", "-p"},
         search_header() + rule, no_match_64, 1, std::nullopt,
         {{"t.tab", "FILE(F1)\nDSNAME( A.B)\n"}}},
        {"empty table without -p", map_text, {"-v", "t.tab", "-o", "out.map"},
         "", no_match_63, 1, std::nullopt,
         {{"t.tab", "\n\n"}}},
    });
}

TEST(VsamCeda, MalformedDefinitionEndsTheRun)
{
    auto invalid = [](int number, int line, const std::string& text) {
        return fatal("FM00" + std::to_string(number) + "(S) Invalid entry in VSAM Table, line " +
                     std::to_string(line) + ", " + text + ". Command aborted.");
    };
    expect_runs({
        {"45: FILE( while a file is pending", map_text, {"-v", "t.tab"},
         "", invalid(45, 2, "FILE(F2"), 2, std::nullopt,
         {{"t.tab", "FILE(F1)\n  FILE(F2) GROUP(G)\n"}}},
        {"45: empty FILE( while a file is pending", map_text, {"-v", "t.tab"},
         "", invalid(45, 2, "FILE("), 2, std::nullopt,
         {{"t.tab", "FILE(F1)\n- FILE()\n"}}},
        {"47: FILE( without ), line end included", map_text, {"-v", "t.tab"},
         "", invalid(47, 3, "FILE(F2 GROUP\r\n"), 2, std::nullopt,
         {{"t.tab", "FILE(F1)\nDSNAME(A.B)\n\t FILE(F2 GROUP\r\n"}}},
        {"47 comes before the pending test", map_text, {"-v", "t.tab"},
         "", invalid(47, 2, "FILE(F2"), 2, std::nullopt,
         {{"t.tab", "FILE(F1)\nFILE(F2"}}},
        {"48: DSNAME( before any FILE(", map_text, {"-v", "t.tab"},
         "", invalid(48, 2, "DSNAME(A.B"), 2, std::nullopt,
         {{"t.tab", "\n DSNAME(A.B) X\n"}}},
        {"48: DSNAME( after an empty FILE(", map_text, {"-v", "t.tab"},
         "", invalid(48, 2, "DSNAME("), 2, std::nullopt,
         {{"t.tab", "FILE()\nDSNAME()\n"}}},
        {"48: DSNAME( after a completed pair", map_text, {"-v", "t.tab"},
         "", invalid(48, 3, "DSNAME(G.D"), 2, std::nullopt,
         {{"t.tab", "FILE(F1)\nDSNAME(A.B)\nDSNAME(G.D)\n"}}},
        {"50: DSNAME( without ), line end included", map_text, {"-v", "t.tab"},
         "", invalid(50, 3, "DSNAME(A.B\n"), 2, std::nullopt,
         {{"t.tab", "FILE(F1)\n" + std::string(5000, 'x') + "\nDSNAME(A.B\n"}}},
        {"50 comes before the pending test", map_text, {"-v", "t.tab"},
         "", invalid(50, 1, "DSNAME(A.B"), 2, std::nullopt,
         {{"t.tab", "DSNAME(A.B"}}},
        {"47: a ; in the file name would split the map line", map_text, {"-v", "t.tab", "-o", "out.map"},
         "", invalid(47, 3, "FILE(F;2"), 2, std::nullopt,
         {{"t.tab", "FILE(F1)\nDSNAME(A.B)\n- FILE(F;2) G(X)\n"}}},
        {"45 comes before the ; test", map_text, {"-v", "t.tab"},
         "", invalid(45, 2, "FILE(F;2"), 2, std::nullopt,
         {{"t.tab", "FILE(F1)\nFILE(F;2)\n"}}},
    });
}

TEST(VsamUpdate, WholeNamesMatchAndTheLastDefinitionWins)
{
    expect_runs({
        {"several table entries for one dataset: listed each time, last wins",
         map_text, {"-v", "t.tab", "-p", "-P", "-o", "out.map"},
         search_header() + plain_line("A.B", "CAT1", "FS", "/x/a") + plain_line("A.B", "CAT2", "VS", "/x/a2") +
             gdg_line("G.D", "CAT1", "/x/g", "5") + plain_line("A.B", "CAT1", "FS", "/x/a") +
             plain_line("A.B", "CAT2", "VS", "/x/a2") + rule + change_header() + plain_line("A.B", "CAT1", "VS", "F3") +
             plain_line("G.D", "CAT1", "VS", "F2") + plain_line("A.B", "CAT2", "VS", "F3") + rule,
         "", 0,
         "A.B;CAT1;VS;F3;;0;\n"
         "G.D;CAT1;VS;F2;/r/g;0;\n"
         "L.B;__LIB;FS;/x/l;;0;\n"
         "a.b;CAT1;FS;/x/lc;;0;\n"
         "A.B.C;CAT1;FS;/x/abc;;0;\n"
         "A.B;CAT2;VS;F3;;0;\n",
         {{"t.tab", "FILE(F1)\nDSNAME(A.B)\nFILE(F2)\nDSNAME(G.D)\nFILE(F3)\nDSNAME(A.B)\n"}}},
        {"a library keeps its catalog", map_text, {"-v", "t.tab", "-p", "-P", "-o", "out.map"},
         search_header() + lib_line("L.B", "/x/l") + rule + change_header() + lib_line("L.B", "LIBF") + rule,
         "", 0,
         "A.B;CAT1;FS;/x/a;;0;\n"
         "G.D;CAT1;FS;/x/g;/r/g;5;\n"
         "L.B;__LIB;VS;LIBF;;0;\n"
         "a.b;CAT1;FS;/x/lc;;0;\n"
         "A.B.C;CAT1;FS;/x/abc;;0;\n"
         "A.B;CAT2;VS;/x/a2;;0;\n",
         {{"t.tab", "FILE(LIBF)\nDSNAME(L.B)\n"}}},
        {"case and prefix do not match: 64", map_text, {"-v", "t.tab", "-p", "-o", "out.map"},
         search_header() + rule, no_match_64, 1, std::nullopt,
         {{"t.tab", "FILE(F1)\nDSNAME(A.b)\nFILE(F2)\nDSNAME(A)\nFILE(F3)\n"
                    "DSNAME(A.B.C.D)\n"}}},
        {"case and prefix do not match: 63", map_text, {"-V", "t.tab", "-P", "-o", "out.map"},
         "", no_match_63, 1, std::nullopt,
         {{"t.tab", "X DFHFCT\n DATASET=F1\n DSNAME=G.d\n"}}},
        {"file name of 1024 characters fits", map_text, {"-v", "t.tab", "-o", "out.map"},
         "", "", 0,
         "A.B;CAT1;FS;/x/a;;0;\n"
         "G.D;CAT1;VS;" + std::string(1024, 'f') + ";/r/g;0;\n"
         "L.B;__LIB;FS;/x/l;;0;\n"
         "a.b;CAT1;FS;/x/lc;;0;\n"
         "A.B.C;CAT1;FS;/x/abc;;0;\n"
         "A.B;CAT2;VS;/x/a2;;0;\n",
         {{"t.tab", "FILE(" + std::string(1024, 'f') + ")\nDSNAME(G.D)\n"}}},
        {"file name of 1025 characters ends the update", map_text, {"-V", "t.tab", "-p", "-P", "-o", "out.map"},
         search_header() + plain_line("A.B", "CAT1", "FS", "/x/a") +
             plain_line("A.B", "CAT2", "VS", "/x/a2") + rule,
         fatal("FM0095(S) ERROR mapped pathname " + std::string(1025, 'f') +
               " exceedes the limit of 1024. Command aborted."), 2, std::nullopt,
         {{"t.tab", "X DFHFCT\n DATASET=" + std::string(1025, 'f') + "\n DSNAME=A.B\n"}}},
        {"an overlong file name that matches nothing is not applied", map_text, {"-v", "t.tab", "-P"},
         change_header() + plain_line("G.D", "CAT1", "VS", "F1") + rule, "", 0, std::nullopt,
         {{"t.tab", "FILE(" + std::string(2000, 'f') + ")\nDSNAME(NO.SUCH)\nFILE(F1)\nDSNAME(G.D)\n"}}},
    });
}

// A directory opens but cannot be read: reported like a failed open.
TEST(VsamTable, UnreadableTableEndsTheRun)
{
    for (const char* option : {"-V", "-v"}) {
        const std::string number = option == std::string("-V") ? "54" : "44";
        expect_run({std::string(option) + " missing file", {{"in.map", map_text}},
                    {"-i", "in.map", option, "no.tab", "-p"}, "",
                    "fopen(): No such file or directory\n" +
                        banner("FM00" + number +
                               "(S) ERROR accessing input file no.tab for VSAM, errno=2. Command aborted."),
                    2});
        expect_run({std::string(option) + " a directory", {{"in.map", map_text}}, {"-i", "in.map", option, ".", "-p"},
                    "",
                    "fopen(): Is a directory\n" +
                        banner("FM00" + number + "(S) ERROR accessing input file . for VSAM, errno=21. Command aborted."),
                    2});
    }
}

TEST(VsamTable, ReaderWarningsOfTheMapKeepTheirStatus)
{
    expect_run({"one broken map line", {{"in.map", "A.B;CAT1;FS;/x/a;;0;\nBROKEN\n"}, {"t.tab", "FILE(F1)\nDSNAME(A.B)\n"}},
                {"-i", "in.map", "-v", "t.tab", "-o", "out.map"}, "",
                banner("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 2."), 1,
                {{"out.map", "A.B;CAT1;VS;F1;;0;\n"}}});
}

}  // namespace
