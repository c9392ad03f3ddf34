// trel-import end to end: each input form's layouts, what it leaves out and
// why, its errors, and trel reading every output without a warning.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "import_fixtures.h"
#include "listing.h"
#include "run_trel.h"

namespace {

run_options import_program()
{
    run_options o;
    o.program = TREL_IMPORT_BINARY;
    return o;
}

const std::string w = "trel-import: ";

TEST(ImportListing, Forms)
{
    const std::string no_header = "0CLUSTER ------- A.KSDS\n      IN-CAT --- CAT1\n"
                                  "      ASSOCIATIONS\n        DATA-----A.KSDS.D\n"
                                  "    DATA ------- A.KSDS.D\n      ATTRIBUTES\n"
                                  "        AVGLRECL--------------80     MAXLRECL-------------120\n"
                                  "0CLUSTER ------- A.LINEAR\n      IN-CAT --- CAT1\n";
    const std::string long_catalog = "0LISTING FROM CATALOG -- CATALOG.MASTER.PROD\n"
                                     "0NONVSAM ------- SYS1.PARMLIB\n      IN-CAT --- CATALOG.MASTER.PROD\n";
    const std::string limits = "0GDG BASE ------ A.BIG\n      ATTRIBUTES\n        LIMIT----------------150\n"
                               "0GDG BASE ------ A.TWICE\n        LIMIT------------------3\n"
                               "0GDG BASE ------ A.TWICE\n        LIMIT------------------4\n"
                               "0NONVSAM ------- A.BAD;NAME\n"
                               "0NONVSAM ------- AAAAAAAA.BBBBBBBB.CCCCCCCC.DDDDDDDD.EEEEEEE.F\n";
    const std::string limit_warnings =
        w + "in:1: GDG base A.BIG left out: its limit 150 is more than the map and the GDG table hold (99)\n" + w +
        "in:6: GDG base A.TWICE left out: its limit 4 differs from the limit 3 kept from in:4\n" + w +
        "in:8: A.BAD;NAME left out: not a dataset name\n" + w +
        "in:9: AAAAAAAA.BBBBBBBB.CCCCCCCC.DDDDDDDD.EEEEEEE.F left out: not a dataset name\n";
    expect_runs({
        {"map", {{"in", listing_fixture}}, {"map", "in"}, listing_map, "", 0},
        {"gdg", {{"in", listing_fixture}}, {"gdg", "in"}, "PROD.PAY.HIST 5\n", "", 0},
        {"rec: the cluster's own DATA component", {{"in", listing_fixture}}, {"rec", "in"},
         "PROD.CUST.KSDS V 400\nPROD.ACCT.ESDS F 80\n", "", 0},
        {"summary", {{"in", listing_fixture}},
         {"map", "-v", "in"}, listing_map, "5 datasets, 1 GDG bases, 0 left out\n", 0},
        {"path template and catalog", {{"in", listing_fixture}},
         {"map", "--path", "/u/%{d2}/%{D3}.dat", "--catalog", "PRODCAT", "in"},
         "PROD.PAY.HIST;PRODCAT;FS;/u/pay/HIST.dat;;5;\n"
         "PROD.PAY.INPUT;PRODCAT;FS;/u/pay/INPUT.dat;;0;\n"
         "PROD.CUST.KSDS;PRODCAT;VS;/u/cust/KSDS.dat;;0;\n"
         "PROD.CUST.PATH;PRODCAT;VS;/u/cust/PATH.dat;;0;\n"
         "PROD.ACCT.ESDS;PRODCAT;VS;/u/acct/ESDS.dat;;0;\n",
         "", 0},
        {"no page header, no report header", {{"in", no_header}}, {"map", "in"},
         "A.KSDS;CAT1;VS;/data/a/ksds;;0;\nA.LINEAR;CAT1;VS;/data/a/linear;;0;\n", "", 0},
        {"a cluster without a record size", {{"in", no_header}}, {"rec", "in"}, "A.KSDS V 120\n",
         w + "in:8: cluster A.LINEAR left out: no record size\n", 1},
        {"a catalog the map cannot hold stops the run", {{"in", long_catalog}}, {"map", "in"}, "",
         w + "catalog CATALOG.MASTER.PROD does not fit the map's 10 characters: name the catalog with --catalog\n", 2},
        {"--catalog names it", {{"in", long_catalog}}, {"map", "--catalog", "MASTER", "in"},
         "SYS1.PARMLIB;MASTER;FS;/data/sys1/parmlib;;0;\n", "", 0},
        {"limits and names the tables cannot hold", {{"in", limits}}, {"map", "in"}, "A.TWICE;;FS;/data/a/twice;;3;\n",
         limit_warnings,
         1},
        {"gdg of the same", {{"in", limits}}, {"gdg", "in"}, "A.TWICE 3\n",
         limit_warnings,
         1},
        {"a job that runs LISTCAT is a deck",
         {{"in", "//LIST JOB\n//S1 EXEC PGM=UTILITY\n//SYSIN DD *\n  LISTCAT LEVEL(PROD) ALL\n/*\n"}},
         {"map", "-v", "in"}, "", "0 datasets, 0 GDG bases, 0 left out\n", 0},
    }, import_program());
}

TEST(ImportDeck, Forms)
{
    const std::string big = w + "in:18: GDG base PROD.PAY.BIG left out: its limit 255 is more than the map and the GDG "
                                "table hold (99)\n";
    expect_runs({
        {"map", {{"in", deck_fixture}}, {"map", "in"},
         "PROD.CUST.KSDS;;VS;/data/prod/cust/ksds;;0;\n"
         "PROD.ACCT.ESDS;;VS;/data/prod/acct/esds;;0;\n"
         "PROD.PAY.HIST;;FS;/data/prod/pay/hist;;5;\n"
         "PROD.LINEAR;;VS;/data/prod/linear;;0;\n"
         "PROD.CUST.PATH;;VS;/data/prod/cust/path;;0;\n"
         "PROD.SPLIT.NAME;;VS;/data/prod/split/name;;0;\n",
         big, 1},
        {"gdg", {{"in", deck_fixture}}, {"gdg", "in"}, "PROD.PAY.HIST 5\n", big, 1},
        {"rec", {{"in", deck_fixture}},
         {"rec", "in"}, "PROD.CUST.KSDS V 400\nPROD.ACCT.ESDS F 80\nPROD.SPLIT.NAME V 20\n",
         w + "in:20: cluster PROD.LINEAR left out: no record size\n", 1},
        {"commands alone, a catalog named, ';' ends a command",
         {{"in", " DEFINE NONVSAM(NAME(A.B) CATALOG(UCAT1/SECRET)); DEFINE GDG(NAME(A.G) LIMIT(7))\n"}},
         {"map", "in"}, "A.B;UCAT1;FS;/data/a/b;;0;\nA.G;;FS;/data/a/g;;7;\n", "", 0},
        {"commands in lower case",
         {{"in", " define nonvsam (name(prod.pay.input) catalog(ucat1))\n"
                 " def gdg(name(prod.pay.hist) lim(3))\n"}},
         {"map", "in"},
         "PROD.PAY.INPUT;UCAT1;FS;/data/prod/pay/input;;0;\nPROD.PAY.HIST;;FS;/data/prod/pay/hist;;3;\n", "", 0},
        {"a GDG without a limit", {{"in", " DEFINE GDG (NAME(A.G))\n"}}, {"gdg", "in"}, "",
         w + "in:1: GDG base A.G left out: no limit\n", 1},
        {"an unclosed parenthesis", {{"in", " DEFINE CLUSTER (NAME(A.B) -\n   RECSZ(80 80)\n"}}, {"rec", "in"}, "",
         w + "in:1: unclosed parenthesis\n", 2},
        {"an unclosed comment", {{"in", " DEFINE GDG(NAME(A.G) LIMIT(3)) /* still\n open\n"}}, {"gdg", "in"}, "",
         w + "in:1: unclosed comment\n", 2},
        {"an unclosed quotation", {{"in", " DEFINE NONVSAM(NAME('A.B))\n"}}, {"map", "--from", "deck", "in"}, "",
         w + "in:1: unclosed quotation\n", 2},
    }, import_program());
}

TEST(ImportNames, Forms)
{
    expect_runs({
        {"members, generations, temporary and symbolic names",
         {{"in", "# names from the payroll jobs\nPROD.PAY.INPUT\nPROD.PAY.HIST(+1)\nPROD.PAY.HIST(0)\n"
                 "PROD.LOADLIB(PAYCALC)\nPROD.LOADLIB(PAYPRT)\n&&TEMP1\n&HLQ..PAY.WORK\nPROD.PAY.INPUT\n"
                 "PROD.PAY;REPORT\nPROD.PAY.HIST.G0004V00\n"}},
         {"map", "-v", "in"},
         "PROD.PAY.INPUT;;FS;/data/prod/pay/input;;0;\nPROD.PAY.HIST;;FS;/data/prod/pay/hist;;0;\n"
         "PROD.LOADLIB;__LIB;FS;/data/prod/loadlib;;0;\n",
         w + "in:10: PROD.PAY;REPORT left out: not a dataset name\n3 datasets, 1 GDG bases, 1 left out\n"
             "2 names skipped (temporary or symbolic)\n",
         1},
        {"a name list gives no GDG table", {{"in", "A.B\n"}},
         {"gdg", "in"}, "", w + "in: a names input gives no gdg\n", 2},
    }, import_program());
}

TEST(ImportCsv, Forms)
{
    expect_runs({
        {"the map's fields by name, quoted values",
         {{"in", "Dataset,catalog,type,path,gdg\nPROD.PAY.INPUT,UCAT1,FS,/u/pay/input.dat,\n"
                 "\"PROD.CUST.KSDS\",UCAT1,VS,,\n"
                 "PROD.LIB,__LIB,FS,\"/u/lib, old\",\nPROD.LONG,CATALOGNAME1,FS,,\nPROD.G,UCAT1,FS,,12\n"}},
         {"map", "in"},
         "PROD.PAY.INPUT;UCAT1;FS;/u/pay/input.dat;;0;\nPROD.CUST.KSDS;UCAT1;VS;/data/prod/cust/ksds;;0;\n"
         "PROD.LIB;__LIB;FS;/u/lib, old;;0;\nPROD.G;UCAT1;FS;/data/prod/g;;12;\n",
         w + "in:5: PROD.LONG left out: its catalog CATALOGNAME1 does not fit the map\n", 1},
        {"only the dataset column", {{"in", "dsn\nA.B\nA.C\n"}}, {"map", "--catalog", "C1", "in"},
         "A.B;C1;FS;/data/a/b;;0;\nA.C;C1;FS;/data/a/c;;0;\n", "", 0},
        {"no dataset column", {{"in", "catalog,type\nC1,FS\n"}}, {"map", "--from", "csv", "in"}, "",
         w + "in:1: the header names no dataset column\n", 2},
        {"an unclosed quotation", {{"in", "dataset,path\nA.B,\"/u/a\n"}},
         {"map", "in"}, "", w + "in:2: unclosed quotation\n", 2},
    }, import_program());
}

TEST(ImportCsd, Forms)
{
    const std::string left = w + "in:7: file NODSN left out: no dataset\n" + w +
                             "in:10: file RMTFILE left out: a remote file has no dataset here\n";
    expect_runs({
        {"commands", {{"in", csd_fixture}}, {"ceda", "in"},
         "FILE(CLAIMCIF)\nDSNAME(PROD.CLAIM.CIF)\nFILE(CLAIMIDX)\nDSNAME(PROD.CLAIM.IDX)\n"
         "FILE(CLAIMHST)\nDSNAME(PROD.CLAIM.HIST)\n",
         left, 1},
        {"summary", {{"in", csd_fixture}}, {"ceda", "-v", "in"},
         "FILE(CLAIMCIF)\nDSNAME(PROD.CLAIM.CIF)\nFILE(CLAIMIDX)\nDSNAME(PROD.CLAIM.IDX)\n"
         "FILE(CLAIMHST)\nDSNAME(PROD.CLAIM.HIST)\n",
         left + "3 files, 2 left out\n", 1},
        {"LIST output", {{"in", csd_list_fixture}}, {"ceda", "in"},
         "FILE(CLAIMCIF)\nDSNAME(PROD.CLAIM.CIF)\nFILE(CLAIMHST)\nDSNAME(PROD.CLAIM.HIST)\n", "", 0},
        {"as an FCT table", {{"in", csd_list_fixture}}, {"fct", "in"},
         "         DFHFCT TYPE=INITIAL\n"
         "         DFHFCT TYPE=FILE,                                             X\n"
         "               DATASET=CLAIMCIF,                                       X\n"
         "               DSNAME=PROD.CLAIM.CIF\n"
         "         DFHFCT TYPE=FILE,                                             X\n"
         "               DATASET=CLAIMHST,                                       X\n"
         "               DSNAME=PROD.CLAIM.HIST\n"
         "         DFHFCT TYPE=FINAL\n"
         "         END\n",
         "", 0},
        {"inside a job, once each",
         {{"in", "//CSD JOB\n//S1 EXEC PGM=UTILITY\n//SYSIN DD *\n"
                 " DEFINE FILE(F1) GROUP(G1) DSNAME(A.B)\n DEFINE FILE(F1) GROUP(G2) DSNAME(A.B)\n/*\n"}},
         {"ceda", "in"}, "FILE(F1)\nDSNAME(A.B)\n", "", 0},
        {"an unclosed parenthesis", {{"in", "DEFINE FILE(F1) GROUP(G1)\n  DESCRIPTION(open (\n"}}, {"ceda", "in"}, "",
         w + "in:2: unclosed parenthesis\n", 2},
        {"a CSD input gives no map", {{"in", csd_fixture}}, {"map", "in"}, "", w + "in: a csd input gives no map\n", 2},
    }, import_program());
}

TEST(ImportFct, Forms)
{
    const std::string left = w + "in:9: file RMTFILE left out: a remote file has no dataset here\n" + w +
                             "in:10: file NODSN left out: no dataset\n";
    expect_runs({
        {"one operand a line", {{"in", fct_fixture}}, {"fct", "in"}, fct_table, left, 1},
        {"as a CEDA table", {{"in", fct_fixture}}, {"ceda", "in"},
         "FILE(CUSTFILE)\nDSNAME(PROD.CUST.KSDS)\nFILE(ACCTFILE)\nDSNAME(PROD.ACCT.ESDS)\n", left, 1},
        {"another macro name", {{"in", "         FCTDEF TYPE=FILE,FILE=F1,DSNAME=A.B\n         FCTDEF TYPE=FINAL\n"}},
         {"ceda", "--macro", "FCTDEF", "in"}, "FILE(F1)\nDSNAME(A.B)\n", "", 0},
        {"an unclosed parenthesis", {{"in", "         DFHFCT TYPE=FILE,FILE=F1,SERVREQ=(READ,DSNAME=A.B\n"}},
         {"fct", "in"}, "",
         w + "in:1: unclosed parenthesis\n", 2},
    }, import_program());
}

TEST(ImportCommandLine, Errors)
{
    const std::string try_help = "Try 'trel-import --help' for more information.\n";
    expect_runs({
        {"no kind", {{"in", ""}}, {}, "", w + "no kind given\n" + try_help, 2},
        {"an unknown kind", {{"in", ""}}, {"maps"}, "", w + "unknown kind maps\n" + try_help, 2},
        {"a path no map field holds", {{"in", ""}}, {"map", "--path", "/d/%{d*};x", "in"}, "",
         w + "--path /d/%{d*};x: a map field holds no ';' and no line end\n" + try_help, 2},
        {"a template trel refuses", {{"in", "A.B\n"}}, {"map", "--path", "/d/%{x1}", "in"}, "",
         banner("FM0098(S) ERROR:Invalid field specification in command option /d/%{x1}. Command aborted."), 2},
        {"an unknown option", {{"in", ""}}, {"map", "-x"}, "", w + "-x: unknown option\n" + try_help, 2},
        {"a missing value", {{"in", ""}}, {"map", "--path"}, "", w + "--path needs a value\n" + try_help, 2},
        {"an unknown form", {{"in", ""}}, {"map", "--from", "jcl", "in"}, "", w + "unknown form jcl\n" + try_help, 2},
        {"a catalog too long", {{"in", ""}}, {"map", "--catalog", "CATALOG.LONG", "in"}, "",
         w + "--catalog CATALOG.LONG does not fit the map's 10 characters\n" + try_help, 2},
        {"an unknown form of input", {{"in", "some words\nand more\n"}}, {"map", "in"}, "",
         w + "in: the form of this input is not known (name it with --from)\n", 2},
        {"a missing input", {{"in", ""}},
         {"map", "nothing"}, "", w + "nothing: cannot read: No such file or directory\n", 2},
        {"an empty input", {{"in", ""}}, {"map", "in"}, "", "", 0},
        {"version", {{"in", ""}}, {"--version"}, "trel-import " TREL_VERSION "\n", "", 0},
    }, import_program());
}

TEST(ImportOutput, NewFileOnly)
{
    trel_case c;
    c.name = "-o writes a new file";
    c.files = {{"in", listing_fixture}};
    c.args = {"map", "-o", "out.map", "in"};
    c.results = {{"out.map", listing_map}};
    c.options = import_program();
    expect_run(c);

    c.name = "-o never replaces a file";
    c.files = {{"in", listing_fixture}, {"out.map", "old\n"}};
    c.err = w + "out.map: exists already: the output is written only to a new file\n";
    c.status = 2;
    c.results = {{"out.map", "old\n"}};
    expect_run(c);

    c.name = "nor writes through a link";
    c.files = {{"in", listing_fixture}};
    c.links = {{"out.map", "elsewhere.map"}};
    c.results = {{"elsewhere.map", std::nullopt}};
    expect_run(c);

    c.name = "no file on an error";
    c.files = {{"in", " DEFINE GDG(NAME(A.G) LIMIT(3)\n"}};
    c.links = {};
    c.err = w + "in:1: unclosed parenthesis\n";
    c.results = {{"out.map", std::nullopt}};
    c.args = {"gdg", "-o", "out.map", "in"};
    c.listings = {{".", {"in"}}};
    expect_run(c);
}

TEST(ImportOutput, StandardInput)
{
    trel_case c;
    c.name = "no input named, and -";
    c.files = {{"in", deck_fixture}};
    c.args = {"gdg", "-"};
    c.options = import_program();
    c.options.wrapper = shell_wrapper("exec \"$0\" \"$@\" <in");
    c.out = "PROD.PAY.HIST 5\n";
    c.err = w + "standard input:18: GDG base PROD.PAY.BIG left out: its limit 255 is more than the map and the GDG "
                "table hold (99)\n";
    c.status = 1;
    expect_run(c);
    c.args = {"gdg"};
    expect_run(c);
}

TEST(ImportOutput, FailedWriteIsNoSuccess)
{
    trel_case c;
    c.name = "standard output full";
    c.files = {{"in", listing_fixture}};
    c.args = {"map", "in"};
    c.options = import_program();
    c.options.wrapper = shell_wrapper("exec \"$0\" \"$@\" >/dev/full");
    c.err = w + "standard output: cannot write: No space left on device\n";
    c.status = 2;
    expect_run(c);
}

// The outputs drive trel: the map from the listing, brought in line with
// the GDG and record descriptor tables from the same listing and checked,
// and the VSAM tables from the CSD commands and the macro source.
TEST(ImportEndToEnd, ListingThenTrel)
{
    scratch_dir dir;
    dir.write("listing.txt", listing_fixture);
    dir.write("claims.csd", csd_fixture);
    dir.write("files.fct", fct_fixture);
    const run_options imp = import_program();
    auto ok = [&](const std::vector<std::string>& args, int status = 0) {
        trel_result r = run_trel(args, dir.path(), imp);
        EXPECT_EQ(r.status, status) << r.err;
        return r;
    };
    ok({"map", "listing.txt", "-o", "first.map"});
    ok({"gdg", "listing.txt", "-o", "first.gdg"});
    ok({"rec", "listing.txt", "-o", "first.rec"});
    ok({"ceda", "claims.csd", "-o", "claims.ceda"}, 1);
    ok({"fct", "files.fct", "-o", "files.fct.out"}, 1);
    EXPECT_EQ(dir.read("first.map"), listing_map);

    // The paths are those trel -F gives with the same template.
    const std::string tmpl = "/u/%{d2}/%{D3}.dat";
    ok({"map", "listing.txt", "--path", tmpl, "-o", "templated.map"});
    trel_result f = run_trel({"-i", "first.map", "-F", tmpl, "-o", "trel-f.map"}, dir.path());
    EXPECT_EQ(f.status, 0) << f.err;
    EXPECT_EQ(dir.read("templated.map"), dir.read("trel-f.map"));

    const std::string rule(79, '-');
    const std::string header = "\n\t\t\tList of modified entries\n\t\tDataSet Name\t\t\tCatalog    Type  Mapped Name\n" +
                               rule + "\n";
    trel_result r = run_trel({"-i", "first.map", "-N", "first.gdg", "-P", "-o", "gdg.map"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, header + "PROD.PAY.HIST                                   UCAT.PROD  GDG   /data/prod/pay/hist [5]\n" +
                         rule + "\n");

    ASSERT_EQ(::mkdir(dir.file("props").c_str(), 0777), 0);
    r = run_trel({"-i", "gdg.map", "-r", "first.rec", "-R", "props", "-P", "-o", "rec.map"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, header + "PROD.CUST.KSDS                                  UCAT.PROD  VS    /data/prod/cust/ksds\n" +
                         "PROD.ACCT.ESDS                                  UCAT.PROD  VS    /data/prod/acct/esds\n" + rule +
                         "\n");
    EXPECT_EQ(dir.read("rec.map"), "PROD.PAY.HIST;UCAT.PROD;FS;/data/prod/pay/hist;;5;\n"
                                   "PROD.PAY.INPUT;UCAT.PROD;FS;/data/prod/pay/input;;0;\n"
                                   "PROD.CUST.KSDS;UCAT.PROD;VS;/data/prod/cust/ksds;props/V400.trel;0;\n"
                                   "PROD.CUST.PATH;UCAT.PROD;VS;/data/prod/cust/path;;0;\n"
                                   "PROD.ACCT.ESDS;UCAT.PROD;VS;/data/prod/acct/esds;props/F80.trel;0;\n");

    r = run_trel({"-i", "rec.map", "-K"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");

    r = run_trel({"-i", "rec.map", "-V", "files.fct.out", "-P"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, header + "PROD.CUST.KSDS                                  UCAT.PROD  VS    CUSTFILE\n" +
                         "PROD.ACCT.ESDS                                  UCAT.PROD  VS    ACCTFILE\n" + rule + "\n");

    dir.write("claims.map", "PROD.CLAIM.CIF;UCAT1;FS;/data/claim/cif.dat;;0;\n"
                            "PROD.CLAIM.IDX;UCAT1;FS;/data/claim/idx.dat;;0;\n"
                            "PROD.CLAIM.LOG;UCAT1;FS;/data/claim/log.dat;;0;\n"
                            "PROD.CLAIM.HIST;UCAT1;FS;/data/claim/hist.dat;;0;\n");
    r = run_trel({"-i", "claims.map", "-v", "claims.ceda", "-P", "-o", "claims.new"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("claims.new"), "PROD.CLAIM.CIF;UCAT1;VS;CLAIMCIF;;0;\n"
                                      "PROD.CLAIM.IDX;UCAT1;VS;CLAIMIDX;;0;\n"
                                      "PROD.CLAIM.LOG;UCAT1;FS;/data/claim/log.dat;;0;\n"
                                      "PROD.CLAIM.HIST;UCAT1;VS;CLAIMHST;;0;\n");
}

}  // namespace
