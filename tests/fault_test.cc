// trel with its library calls failing (the preload library faultinject.c), under
// an address-space limit, killed and racing: every run ends with a message
// and status 2, the input map unchanged and nothing under the output name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "filemap.h"
#include "listing.h"
#include "run_trel.h"

namespace {

const std::string small_map =
    "# production\n"
    "A.B;CAT;FS;/p/a;;0;\n"
    "PROD.PAYROLL.MASTER;MASTERCAT;FS;/data/prod/payroll/master.dat;;0;\n"
    "PROD.AR.CUSTOMER;USERCAT2;VS;/data/prod/vsam/customer;;0;\n";
// What a successful run with -g 0 writes from small_map: the three entries unchanged and in the
// same order, without the comment line.
const std::string small_map_written =
    "A.B;CAT;FS;/p/a;;0;\n"
    "PROD.PAYROLL.MASTER;MASTERCAT;FS;/data/prod/payroll/master.dat;;0;\n"
    "PROD.AR.CUSTOMER;USERCAT2;VS;/data/prod/vsam/customer;;0;\n";

// More than the writer's buffer, so that the output takes several writes.
std::string large_map()
{
    std::string map;
    // The numbers start at 100000, so each has six digits and each line is 48 bytes long. The
    // bound is 1572864 bytes, which is reached after exactly 32768 lines, N100000 to N132767.
    // There is no comment line, so an unchanged copy equals the input byte for byte.
    for (int i = 0; map.size() < (3u << 20) / 2; ++i) {
        std::string n = std::to_string(100000 + i);
        map += "PROD.DATA.N" + n + ";CAT;FS;/data/prod/n" + n + ";;0;\n";
    }
    return map;
}

// Tells the tests that refuse memory to skip. A sanitized build is known when the test is
// compiled, a run under a wrapper only when it runs. In both cases the refusals and byte counts
// those tests expect would not be trel's own.
bool allocator_replaced()
{
#ifdef TREL_SANITIZED
    return true;
#else
    return wrapped_run();
#endif
}

// What a run prints when its request for `bytes` is refused.
std::string allocation_failed(int message, long bytes)
{
    char number[8];
    // Pads the message number to four digits: 24 gives "0024" and so FM0024, 118 gives FM0118. The
    // buffer has room for seven digits and the terminator.
    std::snprintf(number, sizeof number, "%04d", message);
    return "malloc(): Cannot allocate memory\n" +
           banner("FM" + std::string(number) + "(S) ERROR allocating " + std::to_string(bytes) +
                  " bytes. Command aborted.");
}

// One failure, given as two sets of rules because the two kinds of temporary file are made and put
// in place by different calls. The expected text is the same for both.
struct output_failure_case {
    const char* name;
    bool large;
    std::string unnamed_rules;  // for the unnamed temporary file
    std::string named_rules;    // for the named one, where no unnamed one can be had
    std::string err;
};

TEST(Faults, FailingOutputEndsWithMessageAndLeavesNoFile)
{
    // The rules name the error and the message prints its number, so the two must agree: ENOSPC is
    // 28 and EIO is 5 on Linux.
    const std::string output_153_28 = "FM0153(S) ERROR accesing output file new.map, errno=28. Command aborted.";
    const std::string output_153_5 = "FM0153(S) ERROR accesing output file new.map, errno=5. Command aborted.";
    // The call named in the message is not always the one that failed: a refused linkat is
    // reported as link(), a refused mkstemp as fopen(). A named temporary needs both link and
    // renameat2 refused, since a failed link alone falls back to a rename. When both fail, the
    // error of the link is the one printed: EPERM from link and EIO from renameat2 give errno=1,
    // not 5. With after=1 the first matching call passes, so the second buffer or the second fsync
    // is the one that fails.
    const std::vector<output_failure_case> cases = {
        {"full disk", false, "write:ENOSPC:tmpfile", "write:ENOSPC:path=new.map",
         "write(): No space left on device\n" + banner(output_153_28)},
        {"device error", false, "write:EIO:tmpfile", "write:EIO:path=new.map",
         "write(): Input/output error\n" + banner(output_153_5)},
        {"full disk after the first buffer", true, "write:ENOSPC:tmpfile:after=1", "write:ENOSPC:path=new.map:after=1",
         "write(): No space left on device\n" + banner(output_153_28)},
        {"close fails", false, "close:EIO:tmpfile", "close:EIO:path=new.map",
         "close(): Input/output error\n" + banner(output_153_5)},
        {"link and rename fail", false, "linkat:EIO:path=new.map", "link:EIO:path=new.map,renameat2:EIO:path=new.map",
         "link(): Input/output error\n" + banner(output_153_5)},
        {"no hard links and rename fails", false, "linkat:EPERM:path=new.map",
         "link:EPERM:path=new.map,renameat2:EIO:path=new.map",
         "link(): Operation not permitted\n" +
             banner("FM0153(S) ERROR accesing output file new.map, errno=1. Command aborted.")},
        {"directory not writable", false, "open:EACCES:tmpfile", "mkstemp:EACCES:path=new.map",
         "fopen(): Permission denied\n" +
             banner("FM0153(S) ERROR accesing output file new.map, errno=13. Command aborted.")},
        {"sync of the map fails", false, "fsync:EIO:tmpfile", "fsync:EIO:path=new.map",
         "fsync(): Input/output error\n" + banner(output_153_5)},
        {"sync of the map on a full disk", true, "fsync:ENOSPC:tmpfile", "fsync:ENOSPC:path=new.map",
         "fsync(): No space left on device\n" + banner(output_153_28)},
        // The map is in place by then, and taken back.
        {"sync of the directory fails", false, "fsync:EIO:after=1", "fsync:EIO:after=1",
         "fsync(): Input/output error\n" + banner(output_153_5)},
    };
    const std::string big = large_map();
    // The map written after its entries are read, and written as a lone
    // -F change makes its lines.
    const std::vector<std::vector<std::string>> runs = {{"-g", "0"}, {"-F", "/n/%{d*}"}};
    // Ten cases, each with both kinds of temporary file and both ways of writing the map, make 40
    // runs. The message must not depend on which way was taken.
    for (const auto& c : cases) {
        for (bool unnamed : {true, false}) {
            for (const auto& run : runs) {
                const std::string& map = c.large ? big : small_map;
                // Adding no_unnamed_files makes trel fall back to a temporary file with a name.
                // Without it the rules that match by path would have no such file to act on.
                const std::string rules = unnamed ? c.unnamed_rules : c.named_rules + "," + no_unnamed_files;
                std::vector<std::string> args = {"-i", "in.map"};
                args.insert(args.end(), run.begin(), run.end());
                args.insert(args.end(), {"-o", "new.map"});
                // The listing names in.map alone, so a temporary file left behind fails the case
                // just as a leftover new.map does.
                expect_run({.name = std::string(c.name) + (unnamed ? ", unnamed temporary " : ", named temporary ") +
                                    run[0],
                            .files = {{"in.map", map}},
                            .args = args,
                            .err = c.err,
                            .status = 2,
                            .results = {{"in.map", map}},
                            .listings = {{".", {"in.map"}}},
                            .options = failing(rules)});
            }
        }
    }
}

// A failure while the record-property files are written, with what must be left in their
// directory. These files are written under their final names, so a failed one stays there.
struct property_failure_case {
    const char* name;
    std::string rules;
    std::string err;
    std::vector<std::string> files;  // in the property directory afterwards
    // Empty by default, for a file that was opened but whose write failed. Where the close fails,
    // the data has already been written and the full line is expected.
    std::string f80 = "";            // what F80.trel holds, when it is there
};

// The files take their names at the end, after the -P listing.
const std::string listed_changes = change_listing(plain_line("A.PLAIN", "CAT1", "FS", "/d/plain") +
                                                  gdg_line("A.GDG", "CAT2", "/d/gdg", "3"));

TEST(Faults, FailingRecordPropertyWriteEndsWithMessage127)
{
    const std::string map =
        "A.PLAIN;CAT1;FS;/d/plain;;0;\n"
        "A.GDG;CAT2;FS;/d/gdg;;3;\n";
    auto failed = [](const std::string& file, const std::string& dataset, int err) {
        return banner("FM0127(S) ERROR opening file props/" + file + " to write record property, for the dataset " +
                      dataset + ", errno=" + std::to_string(err) + ". Command aborted.");
    };
    // A run that fails before the files take their names leaves none.
    const std::vector<property_failure_case> cases = {
        {"write fails, device error", "write:EIO:path=.trel",
         "fwrite(): Input/output error\n" + failed("F80.trel", "A.PLAIN", 5), {}},
        {"write fails, full disk", "write:ENOSPC:path=.trel",
         "fwrite(): No space left on device\n" + failed("F80.trel", "A.PLAIN", 28), {}},
        {"close fails, device error", "close:EIO:path=.trel",
         "fclose(): Input/output error\n" + failed("F80.trel", "A.PLAIN", 5), {}},
        {"close fails, full disk", "close:ENOSPC:path=.trel",
         "fclose(): No space left on device\n" + failed("F80.trel", "A.PLAIN", 28), {}},
        {"close of the second file fails", "close:EIO:path=V80.trel",
         "fclose(): Input/output error\n" + failed("V80.trel", "A.GDG", 5), {}},
        {"open refused", "open:EACCES:path=.trel", "fopen(): Permission denied\n" + failed("F80.trel", "A.PLAIN", 13),
         {}},
        {"open of the second file refused", "open:EACCES:path=V80.trel",
         "fopen(): Permission denied\n" + failed("V80.trel", "A.GDG", 13), {}},
        // The files are synced once all are written.
        {"sync fails, device error", "fsync:EIO:path=F80.trel",
         "fsync(): Input/output error\n" + failed("F80.trel", "A.PLAIN", 5), {}},
        {"sync of the second file fails, full disk", "fsync:ENOSPC:path=V80.trel",
         "fsync(): No space left on device\n" + failed("V80.trel", "A.GDG", 28), {}},
        // The first file made stands for the names the directory holds,
        // which it syncs once they are in place.
        {"sync of the directory fails", "fsync:EIO:dir:path=/props",
         "fsync(): Input/output error\n" + failed("F80.trel", "A.PLAIN", 5), {"F80.trel", "V80.trel"},
         "record 80\n"},
    };
    // With -P the files are written in the update; without it, as the
    // output map is written.
    for (const bool listed : {true, false}) {
        for (const auto& c : cases) {
            trel_case run = {.name = std::string(c.name) + (listed ? ", with -P" : ""),
                             .files = {{"in.map", map}, {"r.tab", "A.PLAIN F 80\nA.GDG V 80\n"}},
                             .args = {"-i", "in.map", "-r", "r.tab", "-R", "props", "-o", "out.map"},
                             .err = c.err,
                             .status = 2,
                             .results = {{"in.map", map}},
                             .dirs = {"props"},
                             .listings = {{".", {"in.map", "props", "r.tab"}}, {"props", c.files}},
                             .options = failing(c.rules)};
            if (listed)
                run.args.insert(run.args.end() - 2, "-P");
            if (listed && !c.files.empty())
                run.out = listed_changes;
            if (!c.files.empty())
                run.results.push_back({"props/F80.trel", c.f80});
            expect_run(run);
        }
    }
}

// The map names the record-property files, so they are on the disk before
// it has its name: every file is synced, put in place and its directory
// synced before the map is linked into place; without -o, before the run
// ends.
TEST(Faults, PropertyFilesAreSyncedBeforeTheMapIsLinked)
{
    const std::string map =
        "A.PLAIN;CAT1;FS;/d/plain;;0;\n"
        "A.GDG;CAT2;FS;/d/gdg;;3;\n"
        "A.MORE;CAT1;FS;/d/more;;0;\n";
    const std::string written =
        "A.PLAIN;CAT1;FS;/d/plain;props/F80.trel;0;\n"
        "A.GDG;CAT2;FS;/d/gdg;props/V80.trel;3;\n"
        "A.MORE;CAT1;FS;/d/more;props/F80.trel;0;\n";
    const std::string table = "A.PLAIN F 80\nA.GDG V 80\nA.MORE F 80\n";
    struct sync_case {
        const char* name;
        bool output;
        bool files_there;
        int syncs;
    };
    const std::vector<sync_case> cases = {
        {"with -o, files made", true, false, 3},
        {"with -o, files there", true, true, 3},
        {"without -o, files made", false, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        dir.write("in.map", map);
        dir.write("r.tab", table);
        ASSERT_EQ(mkdir(dir.file("props").c_str(), 0777), 0);
        if (c.files_there) {
            dir.write("props/F80.trel", "old line\n");
            dir.write("props/V80.trel", "old\n");
        }
        std::vector<std::string> args = {"-i", "in.map", "-r", "r.tab", "-R", "props"};
        if (c.output)
            args.insert(args.end(), {"-o", "out.map"});
        trel_process run(args, dir.path(), failing("fsync:stop:path=/props/,fsync:stop:dir:path=/props"));
        int syncs = 0;
        while (run.wait_stopped()) {
            ++syncs;
            // The files are synced under their temporary names, every one
            // written before the first sync; the directory once they have
            // their names.
            const bool named = syncs == c.syncs;
            EXPECT_EQ(names_in(dir.file("props")).size(), (named ? 0u : 2u) + (c.files_there || named ? 2u : 0u));
            if (named) {
                EXPECT_EQ(dir.read("props/F80.trel"), "record 80\n");
                EXPECT_EQ(dir.read("props/V80.trel"), "recordv 80\n");
            } else if (c.files_there) {
                EXPECT_EQ(dir.read("props/F80.trel"), "old line\n");
            }
            EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.map", "props", "r.tab"}));
            run.signal(SIGCONT);
        }
        EXPECT_EQ(syncs, c.syncs);
        trel_case outcome = {.name = "after the syncs",
                             .results = {{"in.map", map},
                                         {"props/F80.trel", "record 80\n"},
                                         {"props/V80.trel", "recordv 80\n"}},
                             .listings = {{".", {"in.map", "props", "r.tab"}}, {"props", {"F80.trel", "V80.trel"}}}};
        if (c.output) {
            outcome.results.push_back({"out.map", written});
            outcome.listings[0].second = {"in.map", "out.map", "props", "r.tab"};
        }
        expect_outcome(outcome, run.wait(), dir);
    }
}

// More files than the run keeps open at once, and more than a small limit
// of open files lets it keep: each is synced all the same, before the map
// is linked, and the run ends as it would without syncs.
TEST(Faults, ManyPropertyFilesAreEachSynced)
{
    std::string map, table, written;
    const int files = 300;
    for (int i = 0; i < files; ++i) {
        const std::string n = std::to_string(i);
        map += "D.S" + n + ";CAT;FS;/d/s" + n + ";;0;\n";
        written += "D.S" + n + ";CAT;FS;/d/s" + n + ";props/F" + n + ".trel;0;\n";
        table += "D.S" + n + " F " + n + "\n";
    }
    std::vector<std::string> names;
    for (int i = 0; i < files; ++i)
        names.push_back("F" + std::to_string(i) + ".trel");
    std::sort(names.begin(), names.end());
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "16 open files at most" : "no limit");
        if (limited && wrapped_run())
            continue;  // the limit would hold the wrapper too
        scratch_dir dir;
        dir.write("in.map", map);
        dir.write("r.tab", table);
        ASSERT_EQ(mkdir(dir.file("props").c_str(), 0777), 0);
        run_options options = failing("fsync:stop:path=/props/");
        if (limited)
            options.wrapper = {"/usr/bin/prlimit", "--nofile=16"};
        trel_process run({"-i", "in.map", "-r", "r.tab", "-R", "props", "-o", "out.map"}, dir.path(), options);
        int syncs = 0;
        bool linked_early = false;
        while (run.wait_stopped()) {
            ++syncs;
            linked_early |= dir.exists("out.map");
            run.signal(SIGCONT);
        }
        EXPECT_EQ(syncs, files);
        EXPECT_FALSE(linked_early);
        expect_outcome({.name = "after the syncs",
                        .results = {{"out.map", written}, {"props/F0.trel", "record 0\n"},
                                    {"props/F299.trel", "record 299\n"}},
                        .listings = {{".", {"in.map", "out.map", "props", "r.tab"}}, {"props", names}}},
                       run.wait(), dir);
    }
}

// The output map is written beside the record-property files: its failure
// comes after all of them are written, and not at all when one of them
// ends the run; neither leaves a property file or a temporary file.
TEST(Faults, OutputMapFailureFollowsThePropertyFiles)
{
    const std::string map =
        "A.PLAIN;CAT1;FS;/d/plain;;0;\n"
        "A.GDG;CAT2;FS;/d/gdg;;3;\n";
    const std::string table = "A.PLAIN F 80\nA.GDG V 80\n";
    struct map_failure_case {
        const char* name;
        std::string unnamed_rules;  // for the unnamed temporary file
        std::string named_rules;    // for the named one
        std::string output;
        std::string err;
    };
    const std::string v80_refused =
        "fopen(): Permission denied\n" +
        banner("FM0127(S) ERROR opening file props/V80.trel to write record property, for the dataset A.GDG, "
               "errno=13. Command aborted.");
    const std::string v80_rule = "open:EACCES:path=V80.trel";
    const std::vector<map_failure_case> cases = {
        {"map write fails", "write:ENOSPC:tmpfile", "write:ENOSPC:path=out.map", "out.map",
         "write(): No space left on device\n" +
             banner("FM0153(S) ERROR accesing output file out.map, errno=28. Command aborted.")},
        {"map cannot be made", "", "", "nodir/out.map",
         "fopen(): No such file or directory\n" +
             banner("FM0153(S) ERROR accesing output file nodir/out.map, errno=2. Command aborted.")},
        {"map write fails, then a property file", "write:EIO:tmpfile," + v80_rule,
         "write:EIO:path=out.map," + v80_rule, "out.map", v80_refused},
        {"map cannot be made, nor a property file", v80_rule, v80_rule, "nodir/out.map", v80_refused},
        {"a property file fails", v80_rule, v80_rule, "out.map", v80_refused},
    };
    for (const auto& c : cases) {
        for (const bool unnamed : {true, false}) {
            std::string rules = unnamed ? c.unnamed_rules : c.named_rules;
            if (!unnamed)
                rules += (rules.empty() ? "" : ",") + no_unnamed_files;
            trel_case run = {.name = std::string(c.name) + (unnamed ? ", unnamed temporary" : ", named temporary"),
                             .files = {{"in.map", map}, {"r.tab", table}},
                             .args = {"-i", "in.map", "-r", "r.tab", "-R", "props", "-o", c.output},
                             .err = c.err,
                             .status = 2,
                             .results = {{"in.map", map}},
                             .dirs = {"props"},
                             .listings = {{".", {"in.map", "props", "r.tab"}}, {"props", {}}}};
            if (!rules.empty())
                run.options = failing(rules);
            expect_run(run);
        }
    }
}

TEST(Faults, OutputThatCannotBeLinkedIsRenamedIntoPlace)
{
    // The rename is tried after any of these link errors, not just after EPERM, the usual answer
    // of a file system without hard links. Here renameat2 is left working, so the run succeeds.
    for (const std::string rules : {"link:EPERM:path=new.map", "link:EIO:path=new.map"}) {
        expect_run({.name = rules,
                    .files = {{"in.map", small_map}},
                    .args = {"-i", "in.map", "-g", "0", "-o", "new.map"},
                    .results = {{"new.map", small_map_written}},
                    .listings = {{".", {"in.map", "new.map"}}},
                    .options = failing(rules + "," + no_unnamed_files)});
    }
}

// A write of the map that takes fewer bytes than it was given (a signal, a
// file system that writes in parts) is carried on where it stopped: the map
// comes out whole.
TEST(Faults, ShortWritesOfTheMapAreCarriedOn)
{
    const std::string map = large_map();
    const std::string changed = each_line(map, [](const std::string& line) {
        if (line.find("N1000") == std::string::npos)
            return line;
        const std::size_t path = line.find(";/") + 1;
        return line.substr(0, path) + "/x" + line.substr(line.find(';', path));
    });
    for (const std::string rules : {"write:short=7:tmpfile", "write:short=100000:tmpfile"}) {
        expect_run({.name = rules,
                    .files = {{"in.map", map}},
                    .args = {"-i", "in.map", "-d", "N1000", "-F", "/x", "-o", "new.map"},
                    .results = {{"new.map", changed}},
                    .listings = {{".", {"in.map", "new.map"}}},
                    .options = failing(rules)});
    }
}

// Another run, or another user, can take the output name while the map is
// written; the map then goes into place only where the name is still free,
// whether it is linked there or, where the file system has no hard links,
// renamed.
TEST(Faults, NameTakenBeforeTheNamedTemporaryGoesIntoPlaceIsKept)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"linked", "link:stop:path=new.map"},
        {"renamed", "link:stop:EPERM:path=new.map"},
    };
    for (const auto& [name, rules] : cases) {
        SCOPED_TRACE(name);
        scratch_dir dir;
        dir.write("in.map", small_map);
        // Stopped with the map written and synced, past every test of the name.
        trel_process run({"-i", "in.map", "-g", "0", "-o", "new.map"}, dir.path(),
                         failing(rules + "," + no_unnamed_files));
        ASSERT_TRUE(run.wait_stopped());
        dir.write("new.map", "someone else's\n");
        run.signal(SIGCONT);
        expect_outcome({.name = name,
                        .out = help_hint,
                        .err = banner("FM0154(S) ERROR.Filemap name specified with -o option already exists. "
                                      "Specify unique output filemap name with -o option. Command aborted."),
                        .status = 2,
                        .results = {{"new.map", "someone else's\n"}, {"in.map", small_map}},
                        .listings = {{".", {"in.map", "new.map"}}}},
                       run.wait(), dir);
    }
}

// The sync of the directory is what puts the map's name on the disk: the
// name must be there before it.
TEST(Faults, OutputHasItsNameBeforeItsDirectoryIsSynced)
{
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        scratch_dir dir;
        dir.write("in.map", small_map);
        trel_process run({"-i", "in.map", "-g", "0", "-o", "new.map"}, dir.path(),
                         failing(unnamed ? "fsync:stop:dir" : "fsync:stop:dir," + no_unnamed_files));
        ASSERT_TRUE(run.wait_stopped());
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"in.map", "new.map"}));
        EXPECT_EQ(dir.read("new.map"), small_map_written);
        run.signal(SIGCONT);
        expect_outcome({.name = "after the sync",
                        .results = {{"new.map", small_map_written}, {"in.map", small_map}},
                        .listings = {{".", {"in.map", "new.map"}}}},
                       run.wait(), dir);
    }
}

TEST(Faults, FailingReportWriteFailsTheRun)
{
    // The rule fails file descriptor 1, not the map. The run must still end with status 2 and
    // leave no new.map, so a lost report is not taken for success.
    expect_run({.name = "standard output fails",
                .files = {{"in.map", small_map}},
                .args = {"-i", "in.map", "-p", "-o", "new.map"},
                .err = "write(): Input/output error\n" +
                       banner("FM0153(S) ERROR accesing output file standard output, errno=5. Command aborted."),
                .status = 2,
                .listings = {{".", {"in.map"}}},
                .options = failing("write:EIO:fd=1")});
}

TEST(Faults, LongestOutputNameIsWritten)
{
    // 255 bytes is the longest file name common Linux file systems take, so a temporary name made
    // by adding to the output name would be refused.
    const std::string name(255, 'n');
    expect_run({.name = "255 characters",
                .files = {{"in.map", small_map}},
                .args = {"-i", "in.map", "-g", "0", "-o", name},
                .results = {{name, small_map_written}},
                .listings = {{".", {"in.map", name}}}});
}

TEST(Faults, MissingOutputDirectoryEndsWithMessage153)
{
    // No rule is needed, since the directory is really missing. The message gives the whole path
    // as it was typed, not the directory alone.
    expect_run({.name = "nodir",
                .files = {{"in.map", small_map}},
                .args = {"-i", "in.map", "-g", "0", "-o", "nodir/new.map"},
                .err = "fopen(): No such file or directory\n" +
                       banner("FM0153(S) ERROR accesing output file nodir/new.map, errno=2. Command aborted."),
                .status = 2,
                .listings = {{".", {"in.map"}}}});
}

TEST(Faults, UnreadableInputMapEndsWithMessage23)
{
    // The refusal is injected instead of set by file permissions, which would not stop a run as
    // root.
    expect_run({.name = "open refused",
                .files = {{"in.map", small_map}},
                .args = {"-i", "in.map", "-p"},
                .err = "fopen(): Permission denied\n" +
                       banner("FM0023(S) ERROR accessing input file in.map, errno=13. Command aborted."),
                .status = 2,
                .options = failing("open:EACCES:path=in.map")});
}

// The number in the rules decides which request is refused, while bytes is the size the message
// must print. They differ in every case.
struct allocation_case {
    const char* name;
    std::string map;
    std::string rules;
    long bytes;  // in the message
};

TEST(Faults, ExhaustedAllocationEndsWithBanner)
{
    if (allocator_replaced())
        GTEST_SKIP() << "the sanitizer or the wrapper owns the allocator";
    std::string tiny_lines;
    for (int i = 0; i < 200000; ++i)
        tiny_lines += ";;;;;;\n";
    const std::string big = large_map();
    const std::vector<allocation_case> cases = {
        // The whole map is asked for at once; the message names an entry
        // record, as for any storage the map's entries need.
        {"map buffer", big, "malloc:ENOMEM:bytes=1000000", static_cast<long>(sizeof(filemap_entry))},
        // The buffer fits; the entries of its many lines do not.
        {"entry list", tiny_lines, "malloc:ENOMEM:bytes=4000000", static_cast<long>(sizeof(filemap_entry))},
    };
    for (const auto& c : cases) {
        expect_run({.name = c.name,
                    .files = {{"in.map", c.map}},
                    .args = {"-i", "in.map", "-p", "-o", "new.map"},
                    .err = allocation_failed(24, c.bytes),
                    .status = 2,
                    .listings = {{".", {"in.map"}}},
                    .options = failing(c.rules)});
    }
}

// A table read whole is the reader's storage: its banner is the reader's.
TEST(Faults, ExhaustedAllocationForATableEndsWithTheReadersBanner)
{
    if (allocator_replaced())
        GTEST_SKIP() << "the sanitizer or the wrapper owns the allocator";
    struct table_case {
        const char* option;
        std::string line;
        int message;
    };
    // Each table has its own message number, so a banner from the wrong reader fails its case.
    const std::vector<table_case> cases = {
        {"-V", " DSNAME=A.B.C\n", 58},
        {"-v", "DSNAME(A.B.C)\n", 51},
        {"-N", "A.B.C 5\n", 67},
        {"-r", "A.B.C F 80\n", 118},
    };
    for (const auto& c : cases) {
        std::string table;
        // The table passes 2000000 bytes, well above the 1000000 of the rule, while the small map
        // stays far below it and is read first without trouble. The -N line has 8 bytes, so its
        // table is exactly 2000000 bytes and the message must say 2000001.
        while (table.size() < 2000000)
            table += c.line;
        expect_run({.name = c.option,
                    .files = {{"in.map", small_map}, {"t.tab", table}},
                    .args = {"-i", "in.map", c.option, "t.tab", "-R", ".", "-o", "new.map"},
                    .err = allocation_failed(c.message, static_cast<long>(table.size()) + 1),
                    .status = 2,
                    .results = {{"new.map", std::nullopt}},
                    .options = failing("malloc:ENOMEM:bytes=1000000")});
    }
}

TEST(Faults, ExhaustedAllocationForAnOptionValueEndsWithItsMessage)
{
    if (allocator_replaced())
        GTEST_SKIP() << "the sanitizer or the wrapper owns the allocator";
    // The value is long so that its copy stands out among the run's other requests. With its
    // terminator it takes 100001 bytes, the size expected in each message.
    const std::string value(100000, '1');
    struct option_case {
        std::vector<std::string> args;
        int message;
    };
    const std::vector<option_case> cases = {
        {{"-R", value}, 160}, {{"-c", value}, 166}, {{"-d", value}, 168}, {{"-f", value}, 170},
        {{"-g", value}, 172}, {{"-C", value}, 177}, {{"-D", value}, 179}, {{"-F", value}, 181},
    };
    // min=90000 leaves smaller requests alone, so the copy of the option's value is the one
    // refused.
    for (const auto& c : cases) {
        // The first large request is the storage kept back for this report.
        expect_run({.name = c.args[0],
                    .files = {{"in.map", small_map}},
                    .args = joined({"-i", "in.map", "-p"}, c.args),
                    .err = allocation_failed(c.message, 100001),
                    .status = 2,
                    .options = failing("malloc:ENOMEM:min=90000:after=1")});
    }
}

TEST(Faults, SmallAddressSpaceEndsWithBanner)
{
#ifdef TREL_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
#endif
    if (wrapped_run())
        GTEST_SKIP() << "the limit would hold the wrapper too";
    const std::string many_short_lines = [] {
        std::string map;
        for (int i = 0; i < 4000000; ++i)
            map += ";;;;;;\n";
        return map;
    }();
    const std::string long_lines = [] {
        std::string map;
        std::string line = "PROD.PAYROLL.MASTER.DATA;MASTERCAT;FS;/data/prod/payroll/master.dat;;0;\n";
        while (map.size() < (48u << 20))
            map += line;
        return map;
    }();
    struct limit_case {
        const char* name;
        const std::string& map;
        std::size_t limit;
        long bytes;
    };
    const std::vector<limit_case> cases = {
        {"map buffer", long_lines, 24u << 20, static_cast<long>(sizeof(filemap_entry))},
        {"entry list", many_short_lines, many_short_lines.size() + (16u << 20),
         static_cast<long>(sizeof(filemap_entry))},
    };
    for (const auto& c : cases) {
        run_options limited;
        limited.wrapper = {"/usr/bin/prlimit", "--as=" + std::to_string(c.limit)};
        expect_run({.name = c.name,
                    .files = {{"big.map", c.map}},
                    .args = {"-i", "big.map", "-p", "-o", "new.map"},
                    .err = allocation_failed(24, c.bytes),
                    .status = 2,
                    .results = {{"new.map", std::nullopt}},
                    .options = limited});
    }
}

TEST(Faults, KilledWhileWritingLeavesNoOutput)
{
    const std::string big = large_map();
    // After a kill, a named temporary file may stay in the directory, so the exact listing is
    // checked for the unnamed kind alone. Both kinds must leave the output name free and the input
    // unchanged.
    for (bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary" : "named temporary");
        scratch_dir dir;
        dir.write("in.map", big);
        {
            // Stopped at its second write, with part of the map written.
            trel_process run({"-i", "in.map", "-g", "0", "-o", "new.map"}, dir.path(),
                             failing(unnamed ? "write:stop:tmpfile:after=1"
                                             : "write:stop:path=new.map:after=1," + no_unnamed_files));
            ASSERT_TRUE(run.wait_stopped());
            // Checked while the run stands still with part of the map written: the output name
            // must not show an unfinished map at any time.
            EXPECT_FALSE(dir.exists("new.map"));
            // SIGKILL cannot be caught, so no handler of trel can tidy up. The result rests on the
            // name being given only after the map is complete.
            run.signal(SIGKILL);
            // The status follows the shell's way of reporting a signal: 128 plus 9 gives 137.
            EXPECT_EQ(run.wait().status, 128 + SIGKILL);
        }
        EXPECT_FALSE(dir.exists("new.map"));
        EXPECT_EQ(dir.read("in.map"), big);
        // An unnamed file leaves nothing behind at all.
        if (unnamed) {
            EXPECT_EQ(dir.list(), std::vector<std::string>{"in.map"});
        }
        // What the killed run left behind does not stand in the way of the next.
        expect_outcome({.name = "the next run", .results = {{"new.map", big}}},
                       run_trel({"-i", "in.map", "-g", "0", "-o", "new.map"}, dir.path()), dir);
    }
}

TEST(Faults, RacingRunsForOneOutputNameNeverBothSucceed)
{
    // The two runs erase different entries, so the content of new.map tells which of them made it.
    const std::vector<std::string> erase_payroll = {"-i", "in.map", "-d", "PAYROLL", "-e", "-o", "new.map"};
    const std::vector<std::string> erase_ar = {"-i", "in.map", "-d", ".AR.", "-e", "-o", "new.map"};
    const std::string without_payroll =
        "A.B;CAT;FS;/p/a;;0;\n"
        "PROD.AR.CUSTOMER;USERCAT2;VS;/data/prod/vsam/customer;;0;\n";
    const std::string without_ar =
        "A.B;CAT;FS;/p/a;;0;\n"
        "PROD.PAYROLL.MASTER;MASTERCAT;FS;/data/prod/payroll/master.dat;;0;\n";
    const std::string payroll_erased =
        erase_listing(plain_line("PROD.PAYROLL.MASTER", "MASTERCAT", "FS", "/data/prod/payroll/master.dat"));
    const std::string ar_erased =
        erase_listing(plain_line("PROD.AR.CUSTOMER", "USERCAT2", "VS", "/data/prod/vsam/customer"));
    // The runs are started in the same order both times. What changes is which one is let go
    // first.
    for (bool payroll_first : {true, false}) {
        SCOPED_TRACE(payroll_first ? "payroll run links first" : "AR run links first");
        scratch_dir dir;
        dir.write("in.map", small_map);
        // Both runs have passed the command line's test of the name and
        // stand at their first write of the map.
        const run_options stop_at_write = failing("write:stop:tmpfile:times=1");
        trel_process payroll(erase_payroll, dir.path(), stop_at_write);
        ASSERT_TRUE(payroll.wait_stopped());
        trel_process ar(erase_ar, dir.path(), stop_at_write);
        ASSERT_TRUE(ar.wait_stopped());
        trel_process& first = payroll_first ? payroll : ar;
        trel_process& second = payroll_first ? ar : payroll;
        first.signal(SIGCONT);
        // The first run is waited for before the second is let go. This fixes the order of the
        // links, so the outcome does not depend on timing.
        auto won = first.wait();
        second.signal(SIGCONT);
        auto lost = second.wait();
        // The winner's output is its erase listing alone. The content of new.map is checked with
        // the second run below, when both have ended, which also shows that the loser did not
        // replace it.
        expect_outcome({.name = "the first to link", .out = payroll_first ? payroll_erased : ar_erased}, won, dir);
        // The second has listed what it erased before it finds the name taken.
        expect_outcome({.name = "the second to link",
                        .out = (payroll_first ? ar_erased : payroll_erased) + help_hint,
                        .err = banner("FM0154(S) ERROR.Filemap name specified with -o option already exists. "
                                      "Specify unique output filemap name with -o option. Command aborted."),
                        .status = 2,
                        .results = {{"new.map", payroll_first ? without_payroll : without_ar},
                                    {"in.map", small_map}},
                        .listings = {{".", {"in.map", "new.map"}}}},
                       lost, dir);
    }
}

}  // namespace
