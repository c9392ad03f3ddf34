// The FILTER action end to end, case by case from its documented behaviour:
// selection, the listings, the change step, the templates, the reports and
// erasing, with the whole standard output, standard error, exit status and
// the files left in the directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "run_trel.h"

namespace {

const std::string dashes = std::string(79, '-') + "\n";

std::string padded(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string ds_col(const std::string& dataset)
{
    return padded(dataset.substr(0, 45), 48);
}

// Listing lines in their three forms.
std::string plain(const std::string& ds, const std::string& cat, const std::string& type, const std::string& path)
{
    return ds_col(ds) + padded(cat, 11) + padded(type, 3) + "   " + path + "\n";
}
std::string gdg(const std::string& ds, const std::string& cat, const std::string& path, const std::string& num)
{
    return ds_col(ds) + padded(cat, 11) + "GDG" + "   " + path + " [" + num + "]\n";
}
std::string lib(const std::string& ds, const std::string& path)
{
    return ds_col(ds) + std::string(11, ' ') + "LIB" + "   " + path + "\n";
}
// A dataset/GDG listing line.
std::string dsg(const std::string& ds, const std::string& num)
{
    return ds_col(ds) + std::string(8, ' ') + (num == "0" ? std::string("n/a") : num) + "\n";
}

const std::string table_head = "\t\tDataSet Name\t\t\tCatalog    Type  Mapped Name\n";

std::string matching(const std::string& lines)
{
    return "\n\t\t\tList of matching entries\n" + table_head + dashes + lines + dashes;
}
std::string modified(const std::string& lines)
{
    return "\n\t\t\tList of modified entries\n" + table_head + dashes + lines + dashes;
}
std::string selected(const std::string& lines)
{
    return "\n\t\t\tList of selected entries\n\t\tDataSet Name\t\t\tGDG Number\n" + dashes + lines + dashes;
}
std::string deleted(const std::string& lines)
{
    return "\n" + std::string(24, ' ') + "List of entries deleted\n" + table_head + dashes + lines + dashes;
}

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

std::string refusal(int number, char letter)
{
    char text[64];
    std::snprintf(text, sizeof text, "FM%04d(S) ERROR: unexpected option -%c\n", number, letter);
    return text + help_hint;
}

struct filter_case {
    std::string name;
    std::string map;                // in.map
    std::vector<std::string> args;  // after -i in.map
    std::string out;
    std::string err;
    int status;
    std::optional<std::string> written;  // out.map; without it no file is left but in.map
};

void run_cases(const std::vector<filter_case>& cases)
{
    for (const filter_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("in.map", c.map);
        std::vector<std::string> args{"-i", "in.map"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        trel_result r = run_trel(args, dir.path());
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        if (c.written) {
            ASSERT_TRUE(dir.exists("out.map"));
            EXPECT_EQ(dir.read("out.map"), *c.written);
        } else {
            EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
        }
    }
}

// A small map of every class.
const std::string basic_map = row("PROD.PAYROLL.MASTER", "MASTERCAT", "FS", "/u01/data/file.dat", "", "0") +
                              row("SYS1.PROCLIB", "__LIB", "FS", "/lib/proclib", "", "0") +
                              row("MY.SYS1.DATA", "MYCAT", "VS", "/u01/vs/data", "", "0") +
                              row("GDG.BASE", "CAT2", "FS", "/gdg/base", "", "3");
const std::string b_prod = plain("PROD.PAYROLL.MASTER", "MASTERCAT", "FS", "/u01/data/file.dat");
const std::string b_lib = lib("SYS1.PROCLIB", "/lib/proclib");
const std::string b_vs = plain("MY.SYS1.DATA", "MYCAT", "VS", "/u01/vs/data");
const std::string b_gdg = gdg("GDG.BASE", "CAT2", "/gdg/base", "3");

const std::string no_match_130 = fm(130, "(W) WARNING: No matching entries found in input filemap in.map.");
const std::string no_change_134 = fm(134, "(S) ERROR: No changes specified in the command. Command aborted.");
const std::string no_match_135 = fm(135, "(W) WARNING:No matching entries found in in.map.");
const std::string no_match_151 = fm(151, "(W) WARNING:No matching entries found in in.map.");
const std::string no_match_133 = fm(133, "(W) WARNING: No matching entries found in in.map to delete.");

TEST(CrosscheckFilter, DispatchAndOrderOfSteps)
{
    run_cases({
        {"-p alone lists every entry but the libraries", basic_map, {"-p"}, matching(b_prod + b_vs + b_gdg), "", 0, {}},
        {"-P alone chooses FILTER and finds no change", basic_map, {"-P"}, modified(""), no_change_134, 2, {}},
        {"-n alone lists the dataset names", basic_map, {"-n"},
         selected(dsg("PROD.PAYROLL.MASTER", "0") + dsg("MY.SYS1.DATA", "0") + dsg("GDG.BASE", "3")), "", 0, {}},
        {"-e alone chooses no action", basic_map, {"-e"}, help_hint, "", 2, {}},
        {"-e with -P", basic_map, {"-e", "-P", "-d", "X"}, refusal(185, 'P'), "", 2, {}},
        {"-P before -e", basic_map, {"-P", "-e"}, refusal(185, 'P'), "", 2, {}},
        {"-d with -x", basic_map, {"-d", "X", "-x"}, refusal(186, 'x'), "", 2, {}},
        {"-e with -p lists twice", basic_map, {"-e", "-p"},
         matching(b_prod + b_vs + b_gdg) + deleted(b_prod + b_vs + b_gdg), "", 0, {}},
        {"every step in its order, the listing before the change", basic_map,
         {"-p", "-d", "PAYROLL", "-T", "VS", "-P", "-n", "-o", "out.map"},
         matching(b_prod) + modified(plain("PROD.PAYROLL.MASTER", "MASTERCAT", "VS", "/u01/data/file.dat")) +
             selected(dsg("PROD.PAYROLL.MASTER", "0")),
         "", 0,
         row("PROD.PAYROLL.MASTER", "MASTERCAT", "VS", "/u01/data/file.dat", "", "0") +
             row("SYS1.PROCLIB", "__LIB", "FS", "/lib/proclib", "", "0") +
             row("MY.SYS1.DATA", "MYCAT", "VS", "/u01/vs/data", "", "0") +
             row("GDG.BASE", "CAT2", "FS", "/gdg/base", "", "3")},
        {"-p without a match stops before the change and the output", basic_map,
         {"-p", "-d", "NOPE", "-T", "VS", "-P", "-o", "out.map"}, matching(""), no_match_130, 1, {}},
        {"the warning names the input map as given", basic_map, {"-p", "-i", "./in.map", "-d", "NOPE"}, matching(""),
         fm(130, "(W) WARNING: No matching entries found in input filemap ./in.map."), 1, {}},
        {"a change that selects nothing goes on silently", basic_map,
         {"-d", "NOPE", "-C", "ABCDEFGHIJK", "-D", "%{X1}", "-F", "%{D*}%{D*}", "-G", "00042", "-o", "out.map"}, "", "",
         0, basic_map},
        {"a run without change options copies the map", basic_map, {"-d", "PROD", "-o", "out.map"}, "", "", 0,
         basic_map},
        {"-p and -P without a change option", basic_map, {"-p", "-d", "PROD", "-P", "-o", "out.map"},
         matching(b_prod) + modified(""), no_change_134, 2, {}},
        {"a left-out line makes a completed run end with 1", "BAD\n" + basic_map, {"-p", "-d", "GDG", "-o", "out.map"},
         matching(b_gdg), fm(25, "(W) WARNING. Invalid Dataset Name in in.map at line 1."), 1, basic_map},
    });
}

// Entries of every class for the selection tests.
const std::string class_map = row("FS.ZERO", "CAT", "FS", "/p/fs0", "", "0") +
                              row("FS.THREE", "CAT", "FS", "/p/fs3", "", "3") +
                              row("FS.NEG", "CAT", "FS", "/p/fsneg", "", "-1") +
                              row("FS.EMPTY", "CAT", "FS", "/p/fsempty", "", "") +
                              row("FS.LIB", "__LIB", "FS", "/p/fslib", "", "0") +
                              row("FS.ABC", "CAT", "FS", "/p/fsabc", "", "abc") +
                              row("FS.BLANK3", "CAT", "FS", "/p/fsb3", "", " 3") +
                              row("XFS.TYPE", "CAT", "XFS", "/p/xfs", "", "0") +
                              row("VS.FIVE", "CAT", "VS", "/p/vs5", "", "5") +
                              row("VS.LIB", "__LIB", "VS", "/p/vslib", "", "0") +
                              row("GDG.00", "CAT", "FS", "/p/g00", "", "00") +
                              row("LIB.GDG2", "__LIB", "FS", "/p/libg2", "", "2") +
                              row("FS.PLUS2", "CAT", "FS", "/p/fsplus2", "", "+2") +
                              row("LIB.LOWER", "__lib", "FS", "/p/liblower", "", "0");
const std::string c_fs0 = plain("FS.ZERO", "CAT", "FS", "/p/fs0");
const std::string c_fs3 = gdg("FS.THREE", "CAT", "/p/fs3", "3");
const std::string c_neg = gdg("FS.NEG", "CAT", "/p/fsneg", "-1");
const std::string c_empty = gdg("FS.EMPTY", "CAT", "/p/fsempty", "");
const std::string c_fslib = lib("FS.LIB", "/p/fslib");
const std::string c_abc = gdg("FS.ABC", "CAT", "/p/fsabc", "abc");
const std::string c_b3 = gdg("FS.BLANK3", "CAT", "/p/fsb3", " 3");
const std::string c_xfs = plain("XFS.TYPE", "CAT", "XFS", "/p/xfs");
const std::string c_vs5 = gdg("VS.FIVE", "CAT", "/p/vs5", "5");
const std::string c_vslib = lib("VS.LIB", "/p/vslib");
const std::string c_g00 = gdg("GDG.00", "CAT", "/p/g00", "00");
const std::string c_libg2 = gdg("LIB.GDG2", "__LIB", "/p/libg2", "2");
const std::string c_plus2 = gdg("FS.PLUS2", "CAT", "/p/fsplus2", "+2");
const std::string c_liblower = plain("LIB.LOWER", "__lib", "FS", "/p/liblower");

const std::string catalog_map = row("A", "CAT", "FS", "/a", "", "0") + row("B", "MYCAT", "FS", "/b", "", "0") +
                                row("C", "CAT2", "FS", "/c", "", "0") + row("D", "cat", "FS", "/d", "", "0") +
                                row("E", "", "FS", "/e", "", "0");
const std::string gdg_map = row("G5", "C", "FS", "/g5", "", "5") + row("G05", "C", "FS", "/g05", "", "05") +
                            row("G5B", "C", "FS", "/g5b", "", "5 ") + row("GE", "C", "FS", "/ge", "", "");
const std::string name_map = row("SYS1.PROCLIB", "CAT", "FS", "/sys1/proclib", "", "0") +
                             row("MY.SYS1.DATA", "CAT", "VS", "/my/sys1", "", "0") +
                             row("SYS2.X", "CAT", "FS", "/sys2/x", "", "0") +
                             row("SYS1.LIB", "__LIB", "FS", "/sys1/lib", "", "0");

TEST(CrosscheckFilter, Selection)
{
    run_cases({
        {"no -t: every class but libraries", class_map, {"-p"},
         matching(c_fs0 + c_fs3 + c_neg + c_empty + c_abc + c_b3 + c_xfs + c_vs5 + c_g00 + c_plus2 + c_liblower), "",
         0, {}},
        {"-t FS", class_map, {"-p", "-t", "FS"}, matching(c_fs0 + c_neg + c_empty + c_abc + c_xfs + c_g00 + c_liblower),
         "", 0, {}},
        {"-t GDG", class_map, {"-p", "-t", "GDG"}, matching(c_fs3 + c_neg + c_b3 + c_vs5 + c_libg2 + c_plus2), "", 0,
         {}},
        {"-t VS", class_map, {"-p", "-t", "VS"}, matching(c_vs5 + c_vslib), "", 0, {}},
        {"-t LIB", class_map, {"-p", "-t", "LIB"}, matching(c_fslib + c_vslib + c_libg2), "", 0, {}},
        {"-t LIB with -c", class_map, {"-p", "-t", "LIB", "-c", "LIB", "-d", "GDG"}, matching(c_libg2), "", 0, {}},
        {"-c CAT", catalog_map, {"-p", "-c", "CAT"},
         matching(plain("A", "CAT", "FS", "/a") + plain("B", "MYCAT", "FS", "/b") + plain("C", "CAT2", "FS", "/c")), "",
         0, {}},
        {"-c cat", catalog_map, {"-p", "-c", "cat"}, matching(plain("D", "cat", "FS", "/d")), "", 0, {}},
        {"-c empty", catalog_map, {"-p", "-c", ""},
         matching(plain("A", "CAT", "FS", "/a") + plain("B", "MYCAT", "FS", "/b") + plain("C", "CAT2", "FS", "/c") +
                  plain("D", "cat", "FS", "/d") + plain("E", "", "FS", "/e")),
         "", 0, {}},
        {"-c without a match", catalog_map, {"-p", "-c", "Cat"}, matching(""), no_match_130, 1, {}},
        {"-g 5", gdg_map, {"-p", "-g", "5"}, matching(gdg("G5", "C", "/g5", "5")), "", 0, {}},
        {"-g empty matches an empty number only", gdg_map, {"-p", "-g", ""}, matching(gdg("GE", "C", "/ge", "")), "",
         0, {}},
        {"-d SYS1", name_map, {"-p", "-d", "SYS1"},
         matching(plain("SYS1.PROCLIB", "CAT", "FS", "/sys1/proclib") + plain("MY.SYS1.DATA", "CAT", "VS", "/my/sys1")),
         "", 0, {}},
        {"-f", name_map, {"-p", "-f", "sys1/"}, matching(plain("SYS1.PROCLIB", "CAT", "FS", "/sys1/proclib")), "", 0,
         {}},
        {"-d empty", name_map, {"-p", "-d", "", "-f", ""},
         matching(plain("SYS1.PROCLIB", "CAT", "FS", "/sys1/proclib") + plain("MY.SYS1.DATA", "CAT", "VS", "/my/sys1") +
                  plain("SYS2.X", "CAT", "FS", "/sys2/x")),
         "", 0, {}},
        {"all five at once", name_map, {"-p", "-t", "VS", "-c", "A", "-d", "SYS1", "-f", "my", "-g", "0"},
         matching(plain("MY.SYS1.DATA", "CAT", "VS", "/my/sys1")), "", 0, {}},
        {"the predicate sees the changed values", class_map, {"-t", "GDG", "-d", "FS.THREE", "-T", "FS", "-n"},
         selected(""), no_match_151, 1, {}},
    });
}

TEST(CrosscheckFilter, ListingLines)
{
    const std::string long50 = "ABCDEFGHIJ.ABCDEFGHIJ.ABCDEFGHIJ.ABCDEFGHIJ.ABCDEF";
    const std::string map = row(long50, "MASTERCAT", "FS", "/x", "", "0") +
                            row("TEN", "ABCDEFGHIJ", "ABC", "/t", "", "0") + row("NOTYPE", "C", "", "/n", "", "0") +
                            row("L0", "__LIB", "FS", "/l0", "", "0") + row("L2", "__LIB", "FS", "/l2", "", "2") +
                            row("E", "C", "FS", "/e", "", "") + row("Z", "C", "FS", "/z", "", "00");
    const std::string lines = "ABCDEFGHIJ.ABCDEFGHIJ.ABCDEFGHIJ.ABCDEFGHIJ.A   MASTERCAT  FS    /x\n"
                              "TEN                                             ABCDEFGHIJ ABC   /t\n"
                              "NOTYPE                                          C                /n\n"
                              "E                                               C          GDG   /e []\n"
                              "Z                                               C          GDG   /z [00]\n";
    const std::string libs = "L0                                                         LIB   /l0\n"
                             "L2                                              __LIB      GDG   /l2 [2]\n";
    const std::string dsgdg = "ABCDEFGHIJ.ABCDEFGHIJ.ABCDEFGHIJ.ABCDEFGHIJ.A           n/a\n"
                              "TEN                                                     n/a\n"
                              "NOTYPE                                                  n/a\n"
                              "E                                                       \n"
                              "Z                                                       00\n";
    run_cases({
        {"columns", map, {"-p"}, matching(lines), "", 0, {}},
        {"library columns", map, {"-p", "-t", "LIB"}, matching(libs), "", 0, {}},
        {"dataset and GDG number columns", map, {"-n"}, selected(dsgdg), "", 0, {}},
    });
}

const std::string type_map = row("E1", "USERCAT1", "VS", "/t/e1", "rp1", "3") +
                             row("E2", "MASTERCAT", "FS", "/t/e2", "", "0") +
                             row("E3", "CAT", "FS", "/t/e3", "", "5") + row("E4", "CAT", "FS", "/t/e4", "", "00") +
                             row("L1", "__LIB", "FS", "/t/l1", "", "0");
const std::string t_e1 = row("E1", "USERCAT1", "VS", "/t/e1", "rp1", "3");
const std::string t_e2 = row("E2", "MASTERCAT", "FS", "/t/e2", "", "0");
const std::string t_e3 = row("E3", "CAT", "FS", "/t/e3", "", "5");
const std::string t_e4 = row("E4", "CAT", "FS", "/t/e4", "", "00");
const std::string t_l1 = row("L1", "__LIB", "FS", "/t/l1", "", "0");

TEST(CrosscheckFilter, TypeCatalogAndGdgChanges)
{
    run_cases({
        {"-T LIB", type_map, {"-d", "E1", "-T", "LIB", "-P", "-o", "out.map"},
         modified(gdg("E1", "__LIB", "/t/e1", "3")), "", 0,
         row("E1", "__LIB", "FS", "/t/e1", "rp1", "3") + t_e2 + t_e3 + t_e4 + t_l1},
        {"-T GDG", type_map, {"-d", "E", "-T", "GDG", "-o", "out.map"}, "", "", 0,
         row("E1", "MASTERCAT", "FS", "/t/e1", "rp1", "3") + row("E2", "MASTERCAT", "FS", "/t/e2", "", "9") +
             row("E3", "MASTERCAT", "FS", "/t/e3", "", "5") + row("E4", "MASTERCAT", "FS", "/t/e4", "", "00") + t_l1},
        {"-T VS on a library", type_map, {"-t", "LIB", "-T", "VS", "-o", "out.map"}, "", "", 0,
         t_e1 + t_e2 + t_e3 + t_e4 + row("L1", "MASTERCAT", "VS", "/t/l1", "", "0")},
        {"-T VS on a GDG entry", type_map, {"-d", "E1", "-T", "VS", "-o", "out.map"}, "", "", 0,
         row("E1", "USERCAT1", "VS", "/t/e1", "rp1", "0") + t_e2 + t_e3 + t_e4 + t_l1},
        {"-T FS with -C on a library", type_map, {"-t", "LIB", "-T", "FS", "-C", "NEWCAT", "-o", "out.map"}, "", "", 0,
         t_e1 + t_e2 + t_e3 + t_e4 + row("L1", "NEWCAT", "FS", "/t/l1", "", "0")},
        {"-T LIB with -C", type_map, {"-d", "E2", "-T", "LIB", "-C", "USERCAT1", "-o", "out.map"}, "", "", 0,
         t_e1 + row("E2", "USERCAT1", "FS", "/t/e2", "", "0") + t_e3 + t_e4 + t_l1},
        {"-T GDG with -G", type_map, {"-d", "E2", "-T", "GDG", "-G", "7", "-o", "out.map"}, "", "", 0,
         t_e1 + row("E2", "MASTERCAT", "FS", "/t/e2", "", "7") + t_e3 + t_e4 + t_l1},
        {"-T VS with -G", type_map, {"-d", "E2", "-T", "VS", "-G", "5", "-o", "out.map"}, "", "", 0,
         t_e1 + row("E2", "MASTERCAT", "VS", "/t/e2", "", "5") + t_e3 + t_e4 + t_l1},
        {"no library changed without -t", type_map, {"-C", "X", "-P", "-o", "out.map"},
         modified(gdg("E1", "X", "/t/e1", "3") + plain("E2", "X", "FS", "/t/e2") + gdg("E3", "X", "/t/e3", "5") +
                  gdg("E4", "X", "/t/e4", "00")),
         "", 0,
         row("E1", "X", "VS", "/t/e1", "rp1", "3") + row("E2", "X", "FS", "/t/e2", "", "0") +
             row("E3", "X", "FS", "/t/e3", "", "5") + row("E4", "X", "FS", "/t/e4", "", "00") + t_l1},
        {"an unchanged value still marks the entry", type_map, {"-d", "E2", "-C", "MASTERCAT", "-P"},
         modified(plain("E2", "MASTERCAT", "FS", "/t/e2")), "", 0, {}},
        {"-G values below 100", type_map, {"-d", "E2", "-G", "-5", "-o", "out.map"}, "", "", 0,
         t_e1 + row("E2", "MASTERCAT", "FS", "/t/e2", "", "-5") + t_e3 + t_e4 + t_l1},
        {"-G without digits", type_map, {"-d", "E2", "-G", "abc", "-P"}, modified(gdg("E2", "MASTERCAT", "/t/e2", "abc")),
         "", 0, {}},
        {"-G 100", type_map, {"-d", "E2", "-G", "100", "-o", "out.map"}, "",
         fm(184, "(S) ERROR: GDG number exceedes the allowed values"), 2, {}},
        {"-C too long", type_map, {"-p", "-d", "E3", "-C", "ABCDEFGHIJK", "-o", "out.map"},
         matching(gdg("E3", "CAT", "/t/e3", "5")),
         fm(94, "(S) ERROR Catalog Name ABCDEFGHIJK exceedes the limit of 10. Command aborted."), 2, {}},
        {"-G too long", type_map, {"-d", "E2", "-G", "00042", "-P", "-o", "out.map"}, "",
         fm(116, "(S) ERROR GDG number 00042 exceedes the limit of 4. Command aborted."), 2, {}},
        {"-P with a change that selects nothing", type_map, {"-d", "NOPE", "-C", "X", "-P", "-n", "-o", "out.map"},
         modified(""), no_match_135, 1, {}},
        {"-n after the change", type_map, {"-g", "5", "-G", "7", "-n", "-o", "out.map"}, selected(""), no_match_151, 1,
         {}},
        {"-n sees the new values", type_map, {"-d", "E3", "-G", "12", "-P", "-n", "-o", "out.map"},
         modified(gdg("E3", "CAT", "/t/e3", "12")) + selected(dsg("E3", "12")), "", 0,
         t_e1 + t_e2 + row("E3", "CAT", "FS", "/t/e3", "", "12") + t_e4 + t_l1},
    });
}

TEST(CrosscheckFilter, LengthChecksInStepOrder)
{
    const std::string d65(65, 'D');
    const std::string d64(64, 'D');
    const std::string f1025 = "/" + std::string(1024, 'f');
    const std::string f1024 = "/" + std::string(1023, 'f');
    run_cases({
        {"-D too long", type_map, {"-d", "E2", "-D", d65}, "",
         fm(79, "(S) ERROR dataset name " + d65 + " exceedes the limit of 64. Command aborted."), 2, {}},
        {"-D at the limit", type_map, {"-d", "E2", "-D", d64, "-o", "out.map"}, "", "", 0,
         t_e1 + row(d64, "MASTERCAT", "FS", "/t/e2", "", "0") + t_e3 + t_e4 + t_l1},
        {"-D is checked before -C", type_map, {"-d", "E2", "-C", "ABCDEFGHIJK", "-D", d65}, "",
         fm(79, "(S) ERROR dataset name " + d65 + " exceedes the limit of 64. Command aborted."), 2, {}},
        {"-C is checked before -F", type_map, {"-d", "E2", "-F", f1025, "-C", "ABCDEFGHIJK"}, "",
         fm(94, "(S) ERROR Catalog Name ABCDEFGHIJK exceedes the limit of 10. Command aborted."), 2, {}},
        {"-F too long", type_map, {"-d", "E2", "-F", f1025, "-G", "00042"}, "",
         fm(95, "(S) ERROR mapped pathname " + f1025 + " exceedes the limit of 1024. Command aborted."), 2, {}},
        {"-F at the limit", type_map, {"-d", "E2", "-F", f1024, "-o", "out.map"}, "", "", 0,
         t_e1 + row("E2", "MASTERCAT", "FS", f1024, "", "0") + t_e3 + t_e4 + t_l1},
        {"the length is checked before the template", type_map, {"-d", "E2", "-D", "%{X1}" + std::string(60, 'x')},
         "", fm(79, "(S) ERROR dataset name %{X1}" + std::string(60, 'x') + " exceedes the limit of 64. Command aborted."),
         2, {}},
    });
}

TEST(CrosscheckFilter, Erase)
{
    run_cases({
        {"-e with a filter and -o", basic_map, {"-e", "-d", "SYS1", "-o", "out.map"}, deleted(b_vs), "", 0,
         row("PROD.PAYROLL.MASTER", "MASTERCAT", "FS", "/u01/data/file.dat", "", "0") +
             row("SYS1.PROCLIB", "__LIB", "FS", "/lib/proclib", "", "0") +
             row("GDG.BASE", "CAT2", "FS", "/gdg/base", "", "3")},
        {"-e without -o", basic_map, {"-e", "-c", "CAT"}, deleted(b_prod + b_vs + b_gdg), "", 0, {}},
        {"-e with change options changes nothing", basic_map,
         {"-e", "-d", "GDG", "-C", "ABCDEFGHIJK", "-T", "LIB", "-D", "%{X1}", "-o", "out.map"}, deleted(b_gdg), "", 0,
         row("PROD.PAYROLL.MASTER", "MASTERCAT", "FS", "/u01/data/file.dat", "", "0") +
             row("SYS1.PROCLIB", "__LIB", "FS", "/lib/proclib", "", "0") +
             row("MY.SYS1.DATA", "MYCAT", "VS", "/u01/vs/data", "", "0")},
        {"-e -t LIB", basic_map, {"-e", "-t", "LIB", "-o", "out.map"}, deleted(b_lib), "", 0,
         row("PROD.PAYROLL.MASTER", "MASTERCAT", "FS", "/u01/data/file.dat", "", "0") +
             row("MY.SYS1.DATA", "MYCAT", "VS", "/u01/vs/data", "", "0") +
             row("GDG.BASE", "CAT2", "FS", "/gdg/base", "", "3")},
        {"-e without a match", basic_map, {"-e", "-d", "NOPE", "-n", "-o", "out.map"}, deleted(""), no_match_133, 1,
         {}},
        {"-e with -p and -n", basic_map, {"-e", "-p", "-n", "-d", "PROD", "-o", "out.map"},
         matching(b_prod) + deleted(b_prod) + selected(dsg("PROD.PAYROLL.MASTER", "0")), "", 0,
         row("SYS1.PROCLIB", "__LIB", "FS", "/lib/proclib", "", "0") +
             row("MY.SYS1.DATA", "MYCAT", "VS", "/u01/vs/data", "", "0") +
             row("GDG.BASE", "CAT2", "FS", "/gdg/base", "", "3")},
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
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("in.map", row(c.dataset, "CAT", "FS", c.path, "", "0"));
        std::vector<std::string> args{"-i", "in.map", "-o", "out.map"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        trel_result r = run_trel(args, dir.path());
        EXPECT_EQ(r.out, "");
        if (c.message.empty()) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.status, 0);
            ASSERT_TRUE(dir.exists("out.map"));
            EXPECT_EQ(dir.read("out.map"), c.written);
        } else {
            EXPECT_EQ(r.err, banner(c.message));
            EXPECT_EQ(r.status, 2);
            EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
        }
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

TEST(CrosscheckFilter, DatasetTemplates)
{
    run_template_cases({
        {"qualifiers in both cases", pm, pf, {"-D", "%{D1}.NEW.%{d3}"}, new_line("PROD.NEW.master", pf), ""},
        {"a converted qualifier stays converted", "abc.x", pf, {"-D", "%{d1}.%{D1}"}, new_line("abc.ABC", pf), ""},
        {"upper then lower", "abc.x", pf, {"-D", "%{D1}.%{d1}"}, new_line("ABC.abc", pf), ""},
        {"a path component", pm, pf, {"-D", "X.%{F2}"}, new_line("X.DATA", pf), ""},
        {"a lower path component", pm, "/U01/DATA/FILE.DAT", {"-D", "X.%{f3}"}, new_line("X.file.dat", "/U01/DATA/FILE.DAT"), ""},
        {"literal", pm, pf, {"-D", "LITERAL.NAME"}, new_line("LITERAL.NAME", pf), ""},
        {"empty", pm, pf, {"-D", ""}, new_line("", pf), ""},
        {"dots and slashes after a reference", pm, pf, {"-D", "%{D1}.x/%{D2}"}, new_line("PROD.x/PAYROLL", pf), ""},
        {"blank before the number", pm, pf, {"-D", "%{D 3}"}, new_line("MASTER", pf), ""},
        {"text behind the number", pm, pf, {"-D", "%{D3x}"}, new_line("MASTER", pf), ""},
        {"the 32nd qualifier", q32, pf, {"-D", "%{D32}"}, new_line("6", pf), ""},
        {"a variable keeps its form", "PROD.&ENV..PAYROLL", pf, {"-D", "%{D2}.X"}, new_line("&ENV..X", pf), ""},
        {"a lowered variable", "PROD.&ENV..PAYROLL", pf, {"-D", "%{d2}.X"}, new_line("&env..X", pf), ""},
        {"absent D", "A.B.C", pf, {"-D", "%{D4}"}, "", absent(86, "dataset", "%{D4}", "A.B.C")},
        {"absent d", "A.B.C", pf, {"-D", "X%{d4}"}, "", absent(88, "dataset", "%{d4}", "A.B.C")},
        {"absent F", "A.B.C", pf, {"-D", "%{F4}"}, "", absent(90, "pathname", "%{F4}", "A.B.C")},
        {"absent f", "A.B.C", pf, {"-D", "%{f30}"}, "", absent(92, "pathname", "%{f30}", "A.B.C")},
        {"the first absent reference", "A.B.C", pf, {"-D", "%{f9}%{D4}"}, "", absent(92, "pathname", "%{f9}", "A.B.C")},
        {"number 0", pm, pf, {"-D", "%{D0}"}, "", bad_number(83, "0")},
        {"no number", pm, pf, {"-D", "%{D}"}, "", bad_number(83, "0")},
        {"negative number", pm, pf, {"-D", "%{D-2}"}, "", bad_number(83, "-2")},
        {"number 33", pm, pf, {"-D", "%{D33}"}, "", bad_number(83, "33")},
        {"a whole-name form", pm, pf, {"-D", "%{D*}"}, "", bad_number(83, "0")},
        {"bad letter", pm, pf, {"-D", "%{X1}"}, "", bad_field(82, "%{X1}", false)},
        {"no letter", pm, pf, {"-D", "A%{}"}, "", bad_field(82, "A%{}", false)},
        {"star as letter", pm, pf, {"-D", "%{*}"}, "", bad_field(82, "%{*}", false)},
        {"slash inside", pm, pf, {"-D", "%{D1/x}"}, "", bad_field(84, "%{D1/x}", true)},
        {"dot inside", pm, pf, {"-D", "%{D1.x}"}, "", bad_field(84, "%{D1.x}", true)},
        {"a bad number before the dot", pm, pf, {"-D", "%{D99.x}"}, "", bad_number(83, "99")},
        {"the reference pass runs first", pm, pf, {"-D", "%{D1.x}%{X1}"}, "", bad_field(82, "%{D1.x}%{X1}", false)},
        {"a later bad number before a dot", pm, pf, {"-D", "%{D1/x}%{D40}"}, "", bad_number(83, "40")},
        {"a percent without brace", pm, pf, {"-D", "A%B"}, "", bad_field(84, "A%B", true)},
        {"a percent at the end", pm, pf, {"-D", "A%"}, "", bad_field(84, "A%", true)},
        {"no closing brace", pm, pf, {"-D", "%{D1"}, "", bad_field(84, "%{D1", true)},
        {"no closing brace and a bad number", pm, pf, {"-D", "%{D50"}, "", bad_number(83, "50")},
        {"the built name at the limit", "ABCDEFGHIJKLMNOP.X", pf, {"-D", "%{D1}%{D1}%{D1}%{D1}"},
         new_line("ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOPABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP", pf), ""},
        {"the built name too long", "ABCDEFGHIJKLMNOPQ.X", pf, {"-D", "%{D1}%{D1}%{D1}%{D1}"}, "",
         "FM0079(S) ERROR dataset name ABCDEFGHIJKLMNOPQABCDEFGHIJKLMNOPQABCDEFGHIJKLMNOPQABCDEFGHIJKLMNOPQ exceedes "
         "the limit of 64. Command aborted."},
    });
}

TEST(CrosscheckFilter, PathTemplates)
{
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += "%{f1}";
    const std::string c600(600, 'c');
    std::string ab16;
    for (int i = 0; i < 16; ++i)
        ab16 += "ab";
    run_template_cases({
        {"a component", pm, pf, {"-F", "/new/%{f3}"}, new_line(pm, "/new/file.dat"), ""},
        {"the whole path upper", pm, pf, {"-F", "%{F*}"}, new_line(pm, "/U01/DATA/FILE.DAT"), ""},
        {"the whole path lower", pm, "/A/B", {"-F", "/x%{f*}"}, new_line(pm, "/x/a/b"), ""},
        {"text behind the star", pm, pf, {"-F", "%{F*x}"}, new_line(pm, "/U01/DATA/FILE.DAT"), ""},
        {"dataset as a path", "A.B(+1)", pf, {"-F", "/data/%{D*}"}, new_line("A.B(+1)", "/data/A/B/+1/"), ""},
        {"dataset as a lower path", pm, pf, {"-F", "/data/%{d*}"}, new_line(pm, "/data/prod/payroll/master"), ""},
        {"all qualifiers of a long name", "A.B.C.D.E.F.G.H.I.J.K.L.M.N.O.P.Q.R.S.T", pf, {"-F", "%{D*}"},
         new_line("A.B.C.D.E.F.G.H.I.J.K.L.M.N.O.P.Q.R.S.T", "A/B/C/D/E/F/G/H/I/J/K/L/M/N/O/P/Q/R/S/T"), ""},
        {"all 32 qualifiers", q32, pf, {"-F", "/%{d*}"},
         new_line(q32, "/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/u/v/w/x/y/z/1/2/3/4/5/6"), ""},
        {"variables in the whole name", "PROD.&ENV..PAYROLL", pf, {"-F", "/data/%{d*}"},
         new_line("PROD.&ENV..PAYROLL", "/data/prod/${ENV}/payroll"), ""},
        {"variables in the upper whole name", "PROD.&ENV..PAYROLL", pf, {"-F", "/data/%{D*}"},
         new_line("PROD.&ENV..PAYROLL", "/data/PROD/${ENV}/PAYROLL"), ""},
        {"a variable qualifier", "PROD.&ENV..PAYROLL", pf, {"-F", "/data/%{D2}"},
         new_line("PROD.&ENV..PAYROLL", "/data/${ENV}"), ""},
        {"a variable inside a qualifier", "&HLQ.DATA", pf, {"-F", "/%{D1}"}, new_line("&HLQ.DATA", "/${HLQ}DATA"), ""},
        {"a variable inside a lowered qualifier", "&HLQ.DATA", pf, {"-F", "/%{d1}"},
         new_line("&HLQ.DATA", "/${HLQ}data"), ""},
        {"two variables", "X&A&B.", pf, {"-F", "/%{D1}"}, new_line("X&A&B.", "/X${A}${B}"), ""},
        {"a variable name starting with a dot", "&.B", pf, {"-F", "/%{D1}"}, new_line("&.B", "/${.B}"), ""},
        {"a mixed-case variable", "PAY&Env..X", pf, {"-F", "/%{d1}/%{D2}"}, new_line("PAY&Env..X", "/pay${Env}/X"), ""},
        {"a mixed-case variable in the whole name", "PAY&Env..X", pf, {"-F", "/%{d*}"},
         new_line("PAY&Env..X", "/pay${Env}/x"), ""},
        {"an empty variable name", "A&(1)", pf, {"-F", "/%{D1}"}, new_line("A&(1)", "/A${}"), ""},
        {"lowering spares $-variables", pm, "/U01/$HOME/DATA", {"-F", "%{f*}"}, new_line(pm, "/u01/$HOME/data"), ""},
        {"lowering spares ${}-variables", pm, "/U01/${ENV}/DATA", {"-F", "%{f*}"}, new_line(pm, "/u01/${ENV}/data"),
         ""},
        {"a $-variable ends at a dot", pm, "A$B.C", {"-F", "%{f*}"}, new_line(pm, "a$B.c"), ""},
        {"lowering does not spare &", pm, "/X/&ENV.", {"-F", "%{f*}"}, new_line(pm, "/x/&env."), ""},
        {"a $-variable at the end", pm, "/X/$ABC", {"-F", "%{f*}"}, new_line(pm, "/x/$ABC"), ""},
        {"a lowered component spares $", pm, "/X/$ABC.D", {"-F", "/%{f2}"}, new_line(pm, "/$ABC.d"), ""},
        {"upper case spares nothing", pm, "/u01/${env}/a$b", {"-F", "%{F*}"}, new_line(pm, "/U01/${ENV}/A$B"), ""},
        {"literal", pm, pf, {"-F", "/lit"}, new_line(pm, "/lit"), ""},
        {"empty", pm, pf, {"-F", ""}, new_line(pm, ""), ""},
        {"sixteen references", pm, "/ab", {"-F", sixteen}, new_line(pm, ab16), ""},
        {"a seventeenth reference", pm, pf, {"-F", sixteen + "%{X1}"}, "", bad_field(97, sixteen + "%{X1}", false)},
        {"absent D", "A.B.C", pf, {"-F", "/%{D4}"}, "", absent(107, "dataset", "%{D4}", "A.B.C")},
        {"absent d", "A.B.C", pf, {"-F", "/%{d4}"}, "", absent(110, "dataset", "%{d4}", "A.B.C")},
        {"absent F", "A.B.C", "/u01/data", {"-F", "/%{F3}"}, "", absent(112, "pathname", "%{F3}", "A.B.C")},
        {"absent f", "A.B.C", "/u01/data", {"-F", "/x/%{f9}"}, "", absent(114, "pathname", "%{f9}", "A.B.C")},
        {"bad letter", pm, pf, {"-F", "/%{X1}"}, "", bad_field(98, "/%{X1}", false)},
        {"no letter", pm, pf, {"-F", "%{}"}, "", bad_field(98, "%{}", false)},
        {"number 0", pm, pf, {"-F", "%{f0}"}, "", bad_number(103, "0")},
        {"number 33", pm, pf, {"-F", "%{f33}"}, "", bad_number(103, "33")},
        {"slash inside", pm, pf, {"-F", "%{D1/x}"}, "", bad_field(104, "%{D1/x}", true)},
        {"dot after the star", pm, pf, {"-F", "%{F*.x}"}, "", bad_field(104, "%{F*.x}", true)},
        {"second f*", pm, pf, {"-F", "%{f*}/%{f*}"}, "",
         "FM0099(S) ERROR: Invalid format in usage of -F '%{F*}' or -F '%{f*}'. Command aborted."},
        {"second F*", pm, pf, {"-F", "%{F*}/%{F*}"}, "",
         "FM0100(S) ERROR: Invalid format in usage of -F '%{F*}' or -F '%{f*}'. Command aborted."},
        {"second d*", pm, pf, {"-F", "%{d*}/%{d*}"}, "",
         "FM0101(S) ERROR: Invalid format in usage of -F '%{D*}' or -F '%{d*}'. Command aborted."},
        {"second D*", pm, pf, {"-F", "%{D*}/%{D*}"}, "",
         "FM0102(S) ERROR: Invalid format in usage of -F '%{D*}' or -F '%{d*}'. Command aborted."},
        {"a whole name with a numbered reference", pm, pf, {"-F", "%{D*}/%{f1}"}, "",
         bad_field(104, "%{D*}/%{f1}", true)},
        {"a numbered reference before a whole name", pm, pf, {"-F", "%{f1}/%{F*}"}, "",
         bad_field(104, "%{f1}/%{F*}", true)},
        {"two whole-name forms", pm, pf, {"-F", "%{D*}/%{f*}"}, "", bad_field(104, "%{D*}/%{f*}", true)},
        {"a bad letter beside a whole name", pm, pf, {"-F", "%{D*}/%{X1}"}, "", bad_field(98, "%{D*}/%{X1}", false)},
        {"a percent without brace", pm, pf, {"-F", "/100%"}, "", bad_field(104, "/100%", true)},
        {"no closing brace", pm, pf, {"-F", "/%{f1"}, "", bad_field(104, "/%{f1", true)},
        {"the built path at the limit", pm, "/" + std::string(511, 'c'), {"-F", "/%{f1}/%{f1}"},
         new_line(pm, "/" + std::string(511, 'c') + "/" + std::string(511, 'c')), ""},
        {"the built path too long", pm, "/" + c600, {"-F", "/%{f1}/%{f1}"}, "",
         "FM0095(S) ERROR mapped pathname /" + c600 + "/" + c600 + " exceedes the limit of 1024. Command aborted."},
    });
}

TEST(CrosscheckFilter, DatasetAndPathTogether)
{
    run_template_cases({
        {"-F takes the qualifiers as read", pm, pf, {"-D", "NEW.NAME", "-F", "/x/%{D1}/%{d3}"},
         new_line("NEW.NAME", "/x/PROD/master"), ""},
        {"the whole name takes the qualifiers as read", pm, pf, {"-D", "NEW.NAME", "-F", "/x/%{d*}"},
         new_line("NEW.NAME", "/x/prod/payroll/master"), ""},
        {"a -F message names the new dataset", pm, pf, {"-D", "NEW.NAME", "-F", "/x/%{D5}"}, "",
         absent(107, "dataset", "%{D5}", "NEW.NAME")},
        {"a lowered variable qualifier stays lowered", "A.&Env..B", pf, {"-D", "%{d2}", "-F", "/x/%{D2}"},
         new_line("&env.", "/x/${env}"), ""},
        {"an upper-cased variable qualifier stays upper", "&env..X", pf, {"-D", "%{D1}Y", "-F", "/%{d1}"},
         new_line("&ENV.Y", "/${ENV}"), ""},
        {"-D is checked before -F", pm, pf, {"-F", "%{X1}", "-D", "%{Y1}"}, "", bad_field(82, "%{Y1}", false)},
    });
}

TEST(CrosscheckFilter, LaterEntryFailsAfterEarlierChanged)
{
    scratch_dir dir;
    dir.write("in.map", row("A.B.C", "CAT", "FS", "/a", "", "0") + row("A.B", "CAT", "FS", "/b", "", "0"));
    trel_result r = run_trel({"-i", "in.map", "-D", "%{D3}", "-P", "-n", "-o", "out.map"}, dir.path());
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, banner(absent(86, "dataset", "%{D3}", "A.B")));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
}

}  // namespace
