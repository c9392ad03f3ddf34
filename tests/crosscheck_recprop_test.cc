// The RECORD PROPERTY action (-r) end to end, with its record-property
// files, each case worked out from the documented behaviour alone.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "crosscheck_tables.h"

namespace {

const std::string rmap =
    "A.B.C;CAT1;FS;/u/abc;;0;\n"
    "A.B.CD;CAT1;FS;/u/abcd;old.trel;0;\n"
    "V.S.A;CAT1;VS;/u/vsa;;0;\n"
    "L.I.B;__LIB;FS;/u/lib;;0;\n"
    "G.D.G;CAT2;FS;/u/gdg;;5;\n";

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

    const std::vector<trel_case> cases = {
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
    expect_runs(cases);
}

// A map with repeated dataset names against tables that name them in another
// order: the listing follows the table, and for each table line the map.

}  // namespace
