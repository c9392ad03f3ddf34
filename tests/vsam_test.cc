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

struct vsam_case {
    const char* name;
    const char* option;  // -V or -v
    std::string table;
    std::vector<std::string> more;  // further options
    std::string out;
    std::string err;
    int status;
    std::optional<std::string> written;  // out.map, when -o is given and it must exist
};

void run_cases(const std::vector<vsam_case>& cases)
{
    for (const auto& c : cases)
        expect_run({c.name, {{"in.map", map_text}, {"t.tab", c.table}}, joined({"-i", "in.map", c.option, "t.tab"}, c.more),
                    c.out, c.err, c.status, {{"out.map", c.written}}});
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
    run_cases({
        {"full table, -p -P -o", "-V", fct_table, {"-p", "-P", "-o", "out.map"},
         both_listed + both_reported, "", 0, both_changed},
        {"update alone writes the map", "-V", fct_table, {"-o", "out.map"}, "", "", 0, both_changed},
        {"no table macro at all: operands before any macro are ignored", "-V",
         " DATASET=EARLY\n DSNAME=A.B\n DATASET=,\n", {"-p"}, search_header() + rule, no_match_64, 1, {}},
        {"operands before the first macro belong to no definition", "-V",
         " DATASET=EARLY,\n DSNAME=G.D\nX DFHFCT\n DATASET=F1\n DSNAME=A.B\n", {"-o", "out.map"}, "", "", 0,
         only_changed("F1", "F1")},
        {"value ends at comma, blank, tab or carriage return", "-V",
         "X DFHFCT\n DATASET=F1\tREST\n DSNAME=A.B  X\r\n"
         "Y DFHFCT\n DATASET=F2\r\n DSNAME=G.D\r\n",
         {"-P"}, change_header() + plain_line("A.B", "CAT1", "VS", "F1") + plain_line("G.D", "CAT1", "VS", "F2") +
                     plain_line("A.B", "CAT2", "VS", "F1") + rule, "", 0, {}},
        {"last line without line end", "-V", "X DFHFCT\n DATASET=F1\n DSNAME=A.B", {"-o", "out.map"}, "", "", 0,
         only_changed("F1", "F1")},
        {"the TYPE=FILE table rewritten in the TYPE=DATASET spelling", "-V",
         "ACCTDAT  DFHFCT TYPE=DATASET,ACCMETH=BDAM,              X\n"
         "               DATASET=ACCTDAT,                         X\n"
         "               DSNAME=A.B,DISP=SHR\n"
         "         DFHFCT TYPE=FINAL\n",
         {"-o", "out.map"}, "", "", 0, only_changed("ACCTDAT", "ACCTDAT")},
        {"operand on the macro line or after another operand is not read", "-V",
         "X DFHFCT TYPE=DATASET,DATASET=NOTREAD,\n TYPE=X,DATASET=NOTREAD2\n DATASET=F1\n DSNAME=A.B\n"
         "Y DFHFCT DSNAME=G.D\n",
         {"-o", "out.map"}, "", "", 0, only_changed("F1", "F1")},
        {"tab-indented and lower-case operands are ignored", "-V",
         a_only + "Y DFHFCT\n\tDATASET=TABBED\n dataset=LOWER\n DATASET=F2\n\tDSNAME=G.D\n dsname=G.D\n"
                  " DSNAME=A.B\n",
         {"-o", "out.map"}, "", "", 0, only_changed("F2", "F2")},
        {"DSNAME= line holding DATASET= sets the file from its first =", "-V",
         "X DFHFCT\n DSNAME=FROMDSN,DATASET=OTHER\n DSNAME=A.B\n", {"-o", "out.map"}, "", "", 0,
         only_changed("FROMDSN", "FROMDSN")},
        {"the later of two DATASET= lines wins, also after DSNAME=", "-V",
         "X DFHFCT\n DATASET=F1\n DSNAME=A.B\n DATASET=F9\n", {"-o", "out.map"}, "", "", 0,
         only_changed("F9", "F9")},
        {"a second DSNAME= replaces the first, entry listed once", "-V",
         "X DFHFCT\n DATASET=F1\n DSNAME=A.B\n DSNAME=G.D\nY DFHFCT\n", {"-p", "-P"},
         search_header() + gdg_line("G.D", "CAT1", "/x/g", "5") + rule + change_header() +
             plain_line("G.D", "CAT1", "VS", "F1") + rule,
         "", 0, {}},
        {"last macro without DSNAME= is dropped silently", "-V", a_only + "Y DFHFCT\n DATASET=F2\n",
         {"-o", "out.map"}, "", "", 0, only_changed("F1", "F1")},
        {"last macro without operands is accepted", "-V", a_only + "DFHFCT\n", {"-o", "out.map"}, "", "", 0,
         only_changed("F1", "F1")},
        {"macros without operands before the first definition are dropped", "-V",
         "A DFHFCT\nB DFHFCT\n DATASET=F1\nC DFHFCT\n DATASET=F2\n DSNAME=A.B\n", {"-o", "out.map"}, "", "", 0,
         only_changed("F2", "F2")},
        {"empty table with -p", "-V", "", {"-p", "-o", "out.map"}, search_header() + rule, no_match_64, 1, {}},
        {"empty table without -p", "-V", "", {"-P", "-o", "out.map"}, "", no_match_63, 1, {}},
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
    run_cases({
        {"55: DSNAME= without DATASET=", "-V", a_only + "Y DFHFCT\n DSNAME=G.D\nZ DFHFCT\n", {"-p"}, "",
         m55("Z"), 2, {}},
        {"55: DATASET= lost on the macro line", "-V",
         a_only + "Y DFHFCT DATASET=F2,\n DSNAME=G.D\n  DFHFCT TYPE=FINAL\n", {}, "", m55(""), 2, {}},
        {"55 at end of file: last macro without DATASET=", "-V", a_only + "Y DFHFCT\n DSNAME=G.D\n",
         {"-o", "out.map"}, "", m55(""), 2, {}},
        {"55 at end of file: only definition without DATASET=", "-V", "Y DFHFCT\n DSNAME=G.D\n", {"-p"}, "",
         m55(""), 2, {}},
        {"55: the TYPE=FILE spelling, FILE= on the macro line", "-V",
         "ACCTDAT  DFHFCT TYPE=FILE,ACCMETH=BDAM,FILE=ACCTDAT,    X\n"
         "               DSNAME=A.B,DISP=SHR\n"
         "         DFHFCT TYPE=FINAL\n",
         {"-o", "out.map"}, "", m55(""), 2, {}},
        {"56: DATASET= without DSNAME=", "-V", a_only + "Y DFHFCT\n DATASET=F2\nZ\tDFHFCT\n", {}, "",
         m56("Z\tDFHFCT\n"), 2, {}},
        {"56: a comment naming the macro opens a new one", "-V",
         a_only + "Y DFHFCT\n DATASET=F2\n* see DFHFCT above\n DSNAME=G.D\n", {}, "", m56("*"), 2, {}},
        {"57: macro without operands between two complete ones", "-V",
         a_only + "Y DFHFCT TYPE=DATASET\nZ DFHFCT\n DATASET=F3\n DSNAME=G.D\n", {}, "", m57("Z"), 2, {}},
        {"57: label is the whole line when it holds no blank", "-V", a_only + "Y DFHFCT\nDFHFCT\n", {}, "",
         m57("DFHFCT\n"), 2, {}},
        {"57: operands only behind another operand", "-V",
         a_only + "Y DFHFCT\n TYPE=DATASET,DATASET=F2,DSNAME=G.D\n   DFHFCT TYPE=FINAL\n", {}, "", m57(""), 2,
         {}},
        {"60: DATASET= with a comma", "-V", a_only + "Y DFHFCT\n DATASET=,\n", {}, "", m60(5), 2, {}},
        {"60: DATASET= at the line end", "-V", "X DFHFCT\n DATASET=\n", {}, "", m60(2), 2, {}},
        {"62: DSNAME= with a blank", "-V", "X DFHFCT\n DATASET=F1\n DSNAME= A.B\n", {}, "", m62(3), 2, {}},
        {"62: DSNAME= with a carriage return", "-V", "X DFHFCT\r\n DSNAME=\r\n", {}, "", m62(2), 2, {}},
        {"47: a ; in the file name would split the map line", "-V", a_only + "Y DFHFCT\n DATASET=F;2,  X\n",
         {"-o", "out.map"}, "",
         fatal("FM0047(S) Invalid entry in VSAM Table, line 5, DATASET=F;2. Command aborted."), 2, {}},
        {"47: also from a DSNAME= line holding DATASET=", "-V", "X DFHFCT\n DSNAME=A;B,DATASET=F1\n", {}, "",
         fatal("FM0047(S) Invalid entry in VSAM Table, line 2, DSNAME=A;B. Command aborted."), 2, {}},
        {"long lines are read whole and counted once", "-V",
         std::string(5000, 'x') + "\nX DFHFCT\n" + std::string(5000, ' ') + "DATASET=,\n", {}, "", m60(3), 2,
         {}},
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
    run_cases({
        {"full table, -p -P -o", "-v", ceda_table, {"-p", "-P", "-o", "out.map"},
         both_listed + both_reported, "", 0, changed},
        {"empty DSNAME( drops the pending file", "-v",
         "FILE(F1)\nDSNAME()\nFILE(F2)\nDSNAME(A.B)\n", {"-o", "out.map"}, "", "", 0, only_changed("F2", "F2")},
        {"empty FILE( leaves no file pending", "-v", "FILE()\nFILE(F1)\nDSNAME(A.B)\n", {"-o", "out.map"}, "", "",
         0, only_changed("F1", "F1")},
        {"blanks inside the parentheses are kept", "-v", "FILE( F 1 )\nDSNAME(A.B)\n", {"-o", "out.map"}, "", "",
         0, only_changed(" F 1 ", " F 1 ")},
        {"a pending file at the end is dropped", "-v", "FILE(F1)\nDSNAME(A.B)\nFILE(F2)\n", {"-o", "out.map"}, "",
         "", 0, only_changed("F1", "F1")},
        {"lower-case keywords are ignored", "-v", "FILE(F1)\ndsname(G.D)\nfile(F2)\nDSNAME(A.B)", {"-o", "out.map"},
         "", "", 0, only_changed("F1", "F1")},
        {"dataset name with blanks does not match", "-v", "FILE(F1)\nDSNAME( A.B)\n", {"-p"}, search_header() + rule,
         no_match_64, 1, {}},
        {"empty table without -p", "-v", "\n\n", {"-o", "out.map"}, "", no_match_63, 1, {}},
    });
}

TEST(VsamCeda, MalformedDefinitionEndsTheRun)
{
    auto invalid = [](int number, int line, const std::string& text) {
        return fatal("FM00" + std::to_string(number) + "(S) Invalid entry in VSAM Table, line " +
                     std::to_string(line) + ", " + text + ". Command aborted.");
    };
    run_cases({
        {"45: FILE( while a file is pending", "-v", "FILE(F1)\n  FILE(F2) GROUP(G)\n", {}, "",
         invalid(45, 2, "FILE(F2"), 2, {}},
        {"45: empty FILE( while a file is pending", "-v", "FILE(F1)\n- FILE()\n", {}, "", invalid(45, 2, "FILE("),
         2, {}},
        {"47: FILE( without ), line end included", "-v", "FILE(F1)\nDSNAME(A.B)\n\t FILE(F2 GROUP\r\n", {}, "",
         invalid(47, 3, "FILE(F2 GROUP\r\n"), 2, {}},
        {"47 comes before the pending test", "-v", "FILE(F1)\nFILE(F2", {}, "", invalid(47, 2, "FILE(F2"), 2, {}},
        {"48: DSNAME( before any FILE(", "-v", "\n DSNAME(A.B) X\n", {}, "", invalid(48, 2, "DSNAME(A.B"), 2, {}},
        {"48: DSNAME( after an empty FILE(", "-v", "FILE()\nDSNAME()\n", {}, "", invalid(48, 2, "DSNAME("), 2, {}},
        {"48: DSNAME( after a completed pair", "-v", "FILE(F1)\nDSNAME(A.B)\nDSNAME(G.D)\n", {}, "",
         invalid(48, 3, "DSNAME(G.D"), 2, {}},
        {"50: DSNAME( without ), line end included", "-v", "FILE(F1)\n" + std::string(5000, 'x') + "\nDSNAME(A.B\n",
         {}, "", invalid(50, 3, "DSNAME(A.B\n"), 2, {}},
        {"50 comes before the pending test", "-v", "DSNAME(A.B", {}, "", invalid(50, 1, "DSNAME(A.B"), 2, {}},
        {"47: a ; in the file name would split the map line", "-v", "FILE(F1)\nDSNAME(A.B)\n- FILE(F;2) G(X)\n",
         {"-o", "out.map"}, "", invalid(47, 3, "FILE(F;2"), 2, {}},
        {"45 comes before the ; test", "-v", "FILE(F1)\nFILE(F;2)\n", {}, "", invalid(45, 2, "FILE(F;2"), 2, {}},
    });
}

TEST(VsamUpdate, WholeNamesMatchAndTheLastDefinitionWins)
{
    run_cases({
        {"several table entries for one dataset: listed each time, last wins", "-v",
         "FILE(F1)\nDSNAME(A.B)\nFILE(F2)\nDSNAME(G.D)\nFILE(F3)\nDSNAME(A.B)\n", {"-p", "-P", "-o", "out.map"},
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
         "A.B;CAT2;VS;F3;;0;\n"},
        {"a library keeps its catalog", "-v", "FILE(LIBF)\nDSNAME(L.B)\n", {"-p", "-P", "-o", "out.map"},
         search_header() + lib_line("L.B", "/x/l") + rule + change_header() + lib_line("L.B", "LIBF") + rule,
         "", 0,
         "A.B;CAT1;FS;/x/a;;0;\n"
         "G.D;CAT1;FS;/x/g;/r/g;5;\n"
         "L.B;__LIB;VS;LIBF;;0;\n"
         "a.b;CAT1;FS;/x/lc;;0;\n"
         "A.B.C;CAT1;FS;/x/abc;;0;\n"
         "A.B;CAT2;VS;/x/a2;;0;\n"},
        {"case and prefix do not match: 64", "-v", "FILE(F1)\nDSNAME(A.b)\nFILE(F2)\nDSNAME(A)\nFILE(F3)\n"
         "DSNAME(A.B.C.D)\n", {"-p", "-o", "out.map"}, search_header() + rule, no_match_64, 1, {}},
        {"case and prefix do not match: 63", "-V", "X DFHFCT\n DATASET=F1\n DSNAME=G.d\n", {"-P", "-o", "out.map"},
         "", no_match_63, 1, {}},
        {"file name of 1024 characters fits", "-v", "FILE(" + std::string(1024, 'f') + ")\nDSNAME(G.D)\n",
         {"-o", "out.map"}, "", "", 0,
         "A.B;CAT1;FS;/x/a;;0;\n"
         "G.D;CAT1;VS;" + std::string(1024, 'f') + ";/r/g;0;\n"
         "L.B;__LIB;FS;/x/l;;0;\n"
         "a.b;CAT1;FS;/x/lc;;0;\n"
         "A.B.C;CAT1;FS;/x/abc;;0;\n"
         "A.B;CAT2;VS;/x/a2;;0;\n"},
        {"file name of 1025 characters ends the update", "-V",
         "X DFHFCT\n DATASET=" + std::string(1025, 'f') + "\n DSNAME=A.B\n", {"-p", "-P", "-o", "out.map"},
         search_header() + plain_line("A.B", "CAT1", "FS", "/x/a") +
             plain_line("A.B", "CAT2", "VS", "/x/a2") + rule,
         fatal("FM0095(S) ERROR mapped pathname " + std::string(1025, 'f') +
               " exceedes the limit of 1024. Command aborted."),
         2, {}},
        {"an overlong file name that matches nothing is not applied", "-v",
         "FILE(" + std::string(2000, 'f') + ")\nDSNAME(NO.SUCH)\nFILE(F1)\nDSNAME(G.D)\n", {"-P"},
         change_header() + plain_line("G.D", "CAT1", "VS", "F1") + rule, "", 0, {}},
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
