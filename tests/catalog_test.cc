// Message texts from a real compiled catalog, the built-in defaults when the
// catalog or a message is missing, and where the catalog is looked for.
#include <gtest/gtest.h>

#include <nl_types.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "console.h"
#include "listing.h"
#include "run_trel.h"

namespace {

// Compiles dir/pack/nlsmsg from the build's catalog source, with the texts of
// some messages replaced (or, for nullopt, the messages left out).
void make_catalog(const scratch_dir& dir, const std::map<int, std::optional<std::string>>& edits,
                  const std::string& sub = "pack")
{
    std::istringstream source(slurp(std::string(TREL_BUILD_DIR) + "/gen/nlsmsg.msg"));
    std::string text;
    for (std::string line; std::getline(source, line);) {
        auto space = line.find(' ');
        if (!line.empty() && line[0] != '$' && space != std::string::npos) {
            auto edit = edits.find(std::stoi(line.substr(0, space)));
            if (edit != edits.end()) {
                if (edit->second)
                    text += line.substr(0, space + 1) + *edit->second + "\n";
                continue;
            }
        }
        text += line + "\n";
    }
    ASSERT_EQ(mkdir(dir.file(sub).c_str(), 0755), 0);
    dir.write(sub + "/nlsmsg.msg", text);
    std::string command = "gencat " + dir.file(sub + "/nlsmsg") + " " + dir.file(sub + "/nlsmsg.msg");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

run_options orvhome(const scratch_dir& dir)
{
    run_options o;
    o.catalog = false;
    o.env["ORVHOME"] = dir.path();
    return o;
}

run_options no_catalog()
{
    run_options o;
    o.catalog = false;
    o.env["NLSPATH"] = "/nonexistent/trel/%N";
    return o;
}

// What the defaults say about the three bad lines "BAD\nA;CAT\nA;CAT;FS\n",
// which leave nothing to list.
const std::string three_bad_lines = banner("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 1.") +
                                    banner("FM0032(W) WARNING. Invalid Catalog Name in in.map at line 2.") +
                                    banner("FM0034(W) WARNING. Invalid Type Name in in.map at line 3.") +
                                    no_match_banner("in.map");

trel_case missing_input(const run_options& options)
{
    return {.name = "input map missing",
            .files = {},
            .args = {"-i", "nope.map", "-p"},
            .out = "",
            .err = "fopen(): No such file or directory\n" +
                   banner("FM0023(S) ERROR accessing input file nope.map, errno=2. Command aborted."),
            .status = 2,
            .options = options};
}

TEST(Catalog, TextsAreTakenFromTheCatalog)
{
    scratch_dir cat;
    make_catalog(cat, {{22, "(I) Ask for help: trel -h\\n"},
                       {130, "(W) WARNING: nothing in %s matched."},
                       {3, "(I)Matching entries\\n"}});
    expect_run({.name = "help hint", .files = {}, .args = {}, .out = "\nFM0022(I) Ask for help: trel -h\n\n",
                .err = "", .status = 0, .options = orvhome(cat)});
    expect_run({.name = "listing",
                .files = {{"in.map", "A;CAT;FS;/a;;0;\n"}},
                .args = {"-i", "in.map", "-p", "-d", "NOPE"},
                .out = "\nMatching entries\n\t\tDataSet Name\t\t\tCatalog    Type  Mapped Name\n" + rule + rule,
                .err = banner("FM0130(W) WARNING: nothing in in.map matched."),
                .status = 1,
                .options = orvhome(cat)});
}

// The refusal of a long option and the long help are the catalog's texts
// too; a refusal text that asks for another argument is not used.
TEST(Catalog, LongOptionRefusalAndLongHelpFromTheCatalog)
{
    scratch_dir cat;
    make_catalog(cat, {{200, "(I)trel: keine langen Optionen: %s\\n"},
                       {201, "(I)Aufruf: trel -i Karte ...\\n"},
                       {212, "(I)Siehe trel(1).\\n"}});
    expect_run({.name = "long option", .files = {}, .args = {"-p", "--help"}, .out = help_hint,
                .err = "trel: keine langen Optionen: --help\n", .status = 2, .options = orvhome(cat)});
    const std::string sections = long_help.substr(long_help.find("\n\n") + 1);
    expect_run({.name = "--help", .files = {}, .args = {"--help"},
                .out = "Aufruf: trel -i Karte ...\n" +
                       sections.substr(0, sections.size() - std::string("See trel(1).\n").size()) +
                       "Siehe trel(1).\n",
                .err = "", .status = 0, .options = orvhome(cat)});
    scratch_dir other;
    make_catalog(other, {{200, "(I)trel: %d\\n"}});
    expect_run({.name = "other argument", .files = {}, .args = {"-p", "--x"}, .out = help_hint,
                .err = "trel: long options are not taken: --x (trel --help alone shows the usage)\n", .status = 2,
                .options = orvhome(other)});
}

TEST(Catalog, MissingMessageFallsBackToTheDefault)
{
    scratch_dir cat;
    make_catalog(cat, {{22, std::nullopt}, {191, std::nullopt}, {9, "(I) How to call:\\n\\n"}});
    expect_run({.name = "-h -p",
                .files = {},
                .args = {"-h", "-p"},
                .out = "\nFM0009(I) How to call:\n\n" + full_usage.substr(std::string("\nFM0009(I) Usage:\n\n").size()),
                .err = banner("FM0191(S) ERROR: Input File_Map not specified. Command aborted."),
                .status = 2,
                .options = orvhome(cat)});
    expect_run({.name = "help hint", .files = {}, .args = {}, .out = help_hint, .err = "", .status = 0,
                .options = orvhome(cat)});
}

TEST(Catalog, OrvhomeBeforeNlspath)
{
    scratch_dir home;
    make_catalog(home, {{22, "(I) from ORVHOME\\n"}});
    scratch_dir path;
    make_catalog(path, {{22, "(I) from NLSPATH\\n"}}, "nls");

    run_options both = orvhome(home);
    both.env["NLSPATH"] = path.file("nls/%N");
    expect_run({.name = "both", .files = {}, .args = {}, .out = "\nFM0022(I) from ORVHOME\n\n", .err = "",
                .status = 0, .options = both});

    run_options only_nlspath;
    only_nlspath.catalog = false;
    only_nlspath.env["NLSPATH"] = path.file("nls/%N");
    expect_run({.name = "only NLSPATH", .files = {}, .args = {}, .out = "\nFM0022(I) from NLSPATH\n\n", .err = "",
                .status = 0, .options = only_nlspath});

    // ORVHOME without a catalog: NLSPATH is not tried.
    scratch_dir empty;
    run_options empty_home = orvhome(empty);
    empty_home.env["NLSPATH"] = path.file("nls/%N");
    expect_run({.name = "ORVHOME without a catalog", .files = {}, .args = {}, .out = help_hint,
                .err = "catopen: No such file or directory\n", .status = 0, .options = empty_home});
}

TEST(Catalog, TextAskingForOtherArgumentsFallsBack)
{
    // A catalog text is formatted with the default's arguments; one that asks
    // for others would make the formatter read what was never passed.
    scratch_dir cat;
    make_catalog(cat, {{130, "(W) WARNING: %d entries in %s."},
                       {23, "(S) cannot open %s. Command aborted."},
                       {25, "(W) bad name in %s at line %ld."},
                       {3, "(I)List of %s\\n"},
                       {22, "(I) 100%% help: trel -h\\n"},
                       {32, "(W) catalog of line %2$d in %1$s"},
                       {34, "(W) Type in %-8s at line %03d."}});
    const std::vector<trel_case> cases = {
        {.name = "reader warnings and no match",
         .files = {{"in.map", "BAD\nA;CAT\nA;CAT;FS\n"}},
         .args = {"-i", "in.map", "-p"},
         .out = search_listing(""),
         .err = three_bad_lines,
         .status = 1,
         .options = orvhome(cat)},
        missing_input(orvhome(cat)),
        {.name = "help hint", .files = {}, .args = {}, .out = "\nFM0022(I) 100% help: trel -h\n\n", .err = "",
         .status = 0, .options = orvhome(cat)},
    };
    for (const auto& c : cases)
        expect_run(c);
}

TEST(Catalog, TextShowingItsArgumentsOtherwiseFallsBack)
{
    // A flag, width or precision that the default does not have could pad a
    // message to any size: such a text is not used.
    scratch_dir cat;
    make_catalog(cat, {{23, "(S) ERROR accessing input file %999999999s, errno=%d. Command aborted."},
                       {153, "(S) ERROR accesing output file %s, errno=%2147483647d. Command aborted."},
                       {25, "(W) bad name in %.3s at line %d."},
                       {32, "(W) bad catalog in %s at line %+d."},
                       {34, "(W) bad type in %s at line %-1d."},
                       {130, "(W) nothing matched in %*s."},
                       {3, "(I)List of %%s entries\\n"},
                       {22, "(I) Help: trel -h (100%%)\\n"}});
    const std::vector<trel_case> cases = {
        // Texts whose conversions match, "%%" aside, are taken.
        {.name = "reader warnings and no match",
         .files = {{"in.map", "BAD\nA;CAT\nA;CAT;FS\n"}},
         .args = {"-i", "in.map", "-p", "-o", "nodir/out.map"},
         .out = "\nList of %s entries\n\t\tDataSet Name\t\t\tCatalog    Type  Mapped Name\n" + rule + rule,
         .err = three_bad_lines,
         .status = 1,
         .options = orvhome(cat)},
        missing_input(orvhome(cat)),
        {.name = "output directory missing",
         .files = {{"good.map", "A.B;CAT;FS;/a/b;;0;\n"}},
         .args = {"-i", "good.map", "-d", "A", "-o", "nodir/out.map"},
         .out = "",
         .err = "fopen(): No such file or directory\n" +
                banner("FM0153(S) ERROR accesing output file nodir/out.map, errno=2. Command aborted."),
         .status = 2,
         .options = orvhome(cat)},
        {.name = "help hint", .files = {}, .args = {}, .out = "\nFM0022(I) Help: trel -h (100%)\n\n", .err = "",
         .status = 0, .options = orvhome(cat)},
    };
    for (const auto& c : cases)
        expect_run(c);
}

TEST(Catalog, WithoutACatalogOneLineThenDefaults)
{
    const std::vector<trel_case> cases = {
        {.name = "help hint", .files = {}, .args = {}, .out = help_hint,
         .err = "catopen: No such file or directory\n", .status = 0, .options = no_catalog()},
        {.name = "reader warnings and no match",
         .files = {{"in.map", "BAD\nWORSE\n"}},
         .args = {"-i", "in.map", "-p"},
         .out = search_listing(""),
         .err = "catopen: No such file or directory\n" +
                banner("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 1.") +
                banner("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 2.") + no_match_banner("in.map"),
         .status = 1,
         .options = no_catalog()},
        {.name = "refusal with the usage",
         .files = {},
         .args = {"-h", "-t", "fs"},
         .out = "FM0164(S) ERROR: invalid -t type. Specify FS, VS, GDG or LIB\n" + full_usage,
         .err = "catopen: No such file or directory\n",
         .status = 2,
         .options = no_catalog()},
    };
    for (const auto& c : cases)
        expect_run(c);
}

TEST(Catalog, RunWithoutMessagesNeverOpensIt)
{
    expect_run({.name = "-d \"\" -o out.map",
                .files = {{"in.map", "A;CAT;FS;/a;;0;\n"}},
                .args = {"-i", "in.map", "-d", "", "-o", "out.map"},
                .out = "",
                .err = "",
                .status = 0,
                .results = {{"out.map", "A;CAT;FS;/a;;0;\n"}},
                .options = no_catalog()});
}

// The compiled catalog holds every message of the table with its default
// text, byte for byte.
TEST(Catalog, CompiledCatalogHoldsTheDefaults)
{
    nl_catd cat = catopen((std::string(TREL_BUILD_DIR) + "/pack/nlsmsg").c_str(), NL_CAT_LOCALE);
    ASSERT_NE(cat, reinterpret_cast<nl_catd>(-1));
    std::istringstream table(slurp(std::string(TREL_SOURCE_DIR) + "/cutil/messages.tsv"));
    std::string line;
    std::getline(table, line);  // the heading
    int count = 0;
    while (std::getline(table, line)) {
        if (line.empty())
            continue;
        int number = std::stoi(line);
        SCOPED_TRACE(number);
        const char* text = catgets(cat, 14, number, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, message_of(number).text);
        ++count;
    }
    EXPECT_GT(count, 100);
    catclose(cat);
}

}  // namespace
