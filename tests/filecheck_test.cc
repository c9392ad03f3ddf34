#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "filecheck_tree.h"
#include "listing.h"
#include "run_trel.h"

namespace {

using namespace tree_parts;

// A file entry of catalog CAT, or a library entry.
std::string file(const std::string& dataset, const std::string& path, const std::string& gdg = "0")
{
    return dataset + ";CAT;FS;" + path + ";;" + gdg + ";\n";
}

std::string library(const std::string& dataset, const std::string& path)
{
    return dataset + ";__LIB;FS;" + path + ";;0;\n";
}

std::string vsam(const std::string& dataset, const std::string& path)
{
    return dataset + ";CAT;VS;" + path + ";;0;\n";
}

TEST(FileCheck, EachConflictWritesItsWarningBlockInMapOrder)
{
    expect_runs({
        {"same dataset and mapped name",
         file("A", "/u/x") + file("A", "/u/x"),
         {"-K"},
         same_dataset_warning("A")},
        {"file mapped twice",
         file("A", "/u/x") + file("B", "/u/x"),
         {"-K"},
         two_files_warning("/u/x", "A", "B")},
        {"file becomes directory",
         file("A", "/u/data/x") + file("B", "/u/data/x/y") + file("C", "/u/data/x/z"),
         {"-K", "-y"},
         file_then_directory_warning("x", "A", "/u/data/x", "B", "/u/data/x/y") +
             file_list_of({"/u/data/x/z", "/u/data/x/y"})},
        {"the directory made from a file belongs to the entry that made it",
         file("A", "/u/data/x") + file("B", "/u/data/x/y") + file("C", "/u/data/x"),
         {"-K"},
         file_then_directory_warning("x", "A", "/u/data/x", "B", "/u/data/x/y") +
             directory_then_file_warning("x", "B", "/u/data/x/y", "C", "/u/data/x")},
        {"directory then file",
         file("B", "/u/data/x/y") + file("A", "/u/data/x"),
         {"-K", "-y"},
         directory_then_file_warning("x", "B", "/u/data/x/y", "A", "/u/data/x") + file_list_of({"/u/data/x/y"})},
        {"library mapped twice",
         library("L1", "/lib/one") + library("L2", "/lib/one"),
         {"-K"},
         two_directories_warning("/lib/one", "L1", "L2")},
        {"library over a file",
         file("A", "/lib/one") + library("L", "/lib/one"),
         {"-K", "-x", "-y"},
         file_then_directory_warning("one", "A", "/lib/one", "L", "/lib/one") + directory_list_of({"/lib"}) +
             file_list_of({"/lib/one"})},
        {"file over a library",
         library("L", "/lib/one") + file("A", "/lib/one"),
         {"-K", "-x", "-y"},
         directory_then_file_warning("one", "L", "/lib/one", "A", "/lib/one") + directory_list_of({"/lib/one"}) +
             file_list_of({})},
        {"inner component of the root",
         file("A", "top") + file("B", "top/f"),
         {"-K"},
         file_then_directory_warning("top", "A", "top", "B", "top/f")},
        {"each conflict has its block, in map order",
         file("A", "/u/x") + file("B", "/u/x") + file("C", "/u/x") + file("A", "/u/x"),
         {"-K"},
         two_files_warning("/u/x", "A", "B") + two_files_warning("/u/x", "A", "C") + same_dataset_warning("A")},
        {"names differing in case do not conflict",
         file("A", "/u/A") + file("B", "/u/a"),
         {"-K", "-y"},
         file_list_of({"/u/a", "/u/A"})},
        {"no conflict writes nothing",
         file("A", "/u/a/f1") + file("B", "/u/a/f2") + library("L", "/lib"),
         {"-K"},
         ""},
        {"VS entries take no part",
         file("A", "/u/x") + vsam("V", "/u/x") + vsam("W", "/u/x/y") + vsam("A", "/u/x"),
         {"-K", "-x", "-y"},
         directory_list_of({"/u"}) + file_list_of({"/u/x"})},
        {"only the exact type VS is left out",
         file("A", "/u/x") + "B;CAT;VSX;/u/x;;0;\n",
         {"-K"},
         two_files_warning("/u/x", "A", "B")},
    });
}

TEST(FileCheck, FirstRuleForTheLastComponentWins)
{
    expect_runs({
        {"same dataset before library over file",
         file("A", "/u/x") + library("A", "/u/x"),
         {"-K"},
         same_dataset_warning("A")},
        {"same dataset before library over directory",
         library("L", "/u/x") + library("L", "/u/x"),
         {"-K"},
         same_dataset_warning("L")},
        {"same dataset before file over directory",
         file("A", "/u/d/f") + file("A", "/u/d"),
         {"-K"},
         same_dataset_warning("A")},
        {"library over an inner directory",
         file("A", "/u/d/f") + library("L", "/u/d"),
         {"-K"},
         two_directories_warning("/u/d", "A", "L")},
        {"file over an inner directory",
         file("A", "/u/d/f") + file("B", "/u/d"),
         {"-K"},
         directory_then_file_warning("d", "A", "/u/d/f", "B", "/u/d")},
        {"the found node keeps its type and entry",
         file("A", "/u/x") + library("L", "/u/x") + file("B", "/u/x"),
         {"-K", "-x"},
         file_then_directory_warning("x", "A", "/u/x", "L", "/u/x") + two_files_warning("/u/x", "A", "B") +
             directory_list_of({"/u"})},
    });
}

TEST(FileCheck, ListsRunInReverseOrderOfFirstOccurrence)
{
    const std::string two_dirs = file("A", "/u/a/f1") + file("B", "/u/a/f2") + file("C", "/u/b/g1");
    const std::string around_subdir = file("A", "/d/f1") + file("B", "/d/s/g") + file("C", "/d/f2");
    expect_runs({
        {"directories", two_dirs, {"-K", "-x"}, directory_list_of({"/u/b", "/u/a"})},
        {"files", two_dirs, {"-K", "-y"}, file_list_of({"/u/b/g1", "/u/a/f2", "/u/a/f1"})},
        {"directories before files whatever the option order",
         two_dirs,
         {"-K", "-y", "-x"},
         directory_list_of({"/u/b", "/u/a"}) + file_list_of({"/u/b/g1", "/u/a/f2", "/u/a/f1"})},
        {"directory written again after a subdirectory",
         around_subdir,
         {"-K", "-x", "-y"},
         directory_list_of({"/d", "/d/s", "/d"}) + file_list_of({"/d/f2", "/d/s/g", "/d/f1"})},
        {"warnings come before the lists",
         two_dirs + file("D", "/u/b/g1"),
         {"-K", "-x", "-y"},
         two_files_warning("/u/b/g1", "C", "D") + directory_list_of({"/u/b", "/u/a"}) +
             file_list_of({"/u/b/g1", "/u/a/f2", "/u/a/f1"})},
        {"a level runs in the reverse order of first occurrence",
         file("A", "/p/x/1") + file("B", "/q/y") + file("C", "/p/z") + file("D", "/p/x/2"),
         {"-K", "-x", "-y"},
         directory_list_of({"/q", "/p", "/p/x"}) + file_list_of({"/q/y", "/p/z", "/p/x/2", "/p/x/1"})},
    });
}

TEST(FileCheck, ListLinesShowGdgSuffixLibrariesAndSlashesAsMapped)
{
    expect_runs({
        {"GDG entry",
         file("G", "/g/data", "5"),
         {"-K", "-x", "-y"},
         directory_list_of({"/g"}) + file_list_of({"/g/data_00"})},
        {"empty GDG number",
         file("G", "/g/data", ""),
         {"-K", "-y"},
         file_list_of({"/g/data_00"})},
        {"GDG number not exactly 0",
         file("G", "/g/a", "00") + file("H", "/g/b", " 0"),
         {"-K", "-y"},
         file_list_of({"/g/b_00", "/g/a_00"})},
        {"GDG number 0", file("G", "/g/data", "0"), {"-K", "-y"}, file_list_of({"/g/data"})},
        {"library leaf",
         library("L", "/lib/one"),
         {"-K", "-x", "-y"},
         directory_list_of({"/lib/one"}) + file_list_of({})},
        {"library with files below",
         library("L", "/lib/one") + file("M", "/lib/one/m"),
         {"-K", "-x", "-y"},
         directory_list_of({"/lib/one"}) + file_list_of({"/lib/one/m"})},
        {"library leaf between files",
         file("A", "/l/f") + library("L", "/l/lib") + file("B", "/l/g"),
         {"-K", "-x"},
         directory_list_of({"/l", "/l/lib", "/l"})},
        {"name without a slash",
         file("A", "data1"),
         {"-K", "-x", "-y"},
         directory_list_of({"data1"}) + file_list_of({"data1"})},
        {"relative name",
         file("A", "rel/data1"),
         {"-K", "-x", "-y"},
         directory_list_of({"rel"}) + file_list_of({"rel/data1"})},
        {"absolute name",
         file("A", "/a/b"),
         {"-K", "-x", "-y"},
         directory_list_of({"/a"}) + file_list_of({"/a/b"})},
        {"doubled slash",
         file("A", "a//b"),
         {"-K", "-x", "-y"},
         directory_list_of({"a/"}) + file_list_of({"a//b"})},
        {"trailing slash",
         file("A", "/u/"),
         {"-K", "-x", "-y"},
         directory_list_of({"/u"}) + file_list_of({"/u/"})},
        {"a//b and a/b are different",
         file("A", "a//b") + file("B", "a/b"),
         {"-K", "-y"},
         file_list_of({"a/b", "a//b"})},
        {"files in the root directory",
         file("A", "/f") + file("B", "/g"),
         {"-K", "-x", "-y"},
         directory_list_of({"", ""}) + file_list_of({"/g", "/f"})},
        {"empty mapped name",
         file("A", ""),
         {"-K", "-x", "-y"},
         directory_list_of({""}) + file_list_of({""})},
    });
}

TEST(FileCheck, TreeWithoutFilesGivesEmptyListsOrNothing)
{
    expect_runs({
        {"empty map, both lists",
         "",
         {"-K", "-x", "-y"},
         directory_list_of({}) + file_list_of({})},
        {"comments only, files", "# nothing\n", {"-K", "-y"}, file_list_of({})},
        {"only VS entries",
         vsam("V", "/u/x") + vsam("W", "/u/y"),
         {"-K", "-x"},
         directory_list_of({})},
        {"no list asked for", file("A", "/u/x"), {"-K"}, ""},
    });
}

TEST(FileCheck, WritesNoOutputMapEvenWhenOneIsNamed)
{
    expect_runs({{"-o out.map", file("A", "/u/x"), {"-K", "-y", "-o", "out.map"}, file_list_of({"/u/x"})}});
}

TEST(FileCheck, ReaderWarningMakesStatusOne)
{
    expect_runs({{"broken first line",
                  "broken\n" + file("A", "/u/x"),
                  {"-K", "-y"},
                  file_list_of({"/u/x"}),
                  banner("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 1."),
                  1}});
}

// A reader that ends the run late in a long map leaves no list and no
// warning behind.
TEST(FileCheck, FatalReaderErrorLateInTheMapLeavesNoListOrWarning)
{
    std::string map = "broken\n";
    for (int i = 0; i < 50000; ++i)
        map += file("DS" + std::to_string(i), "/data/d" + std::to_string(i % 50) + "/f" + std::to_string(i));
    map += file("DUP", "/data/d0/f0");
    map += "LAST;CAT;FSXX;/x;;0;\n";
    expect_runs({{"type too long in the last line",
                  map,
                  {"-K", "-x", "-y"},
                  "",
                  banner("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 1.") +
                      banner("FM0035(S) ERROR dataset type FSXX exceedes the limit of 3. Command aborted."),
                  2}});
}

TEST(FileCheck, ListsHoldTheDeepestMappedNames)
{
    // 1024 slashes: 1025 empty components; a path of 512 levels.
    const std::string slashes(1024, '/');
    std::string nested;
    for (int i = 0; i < 512; ++i)
        nested += (i == 0 ? "" : "/") + std::string(1, 'a');
    expect_runs({
        {"only slashes",
         file("A", slashes),
         {"-K", "-x", "-y"},
         directory_list_of({slashes.substr(0, 1023)}) + file_list_of({slashes})},
        {"many levels",
         file("A", nested) + file("B", nested),
         {"-K", "-x", "-y"},
         two_files_warning(nested, "A", "B") + directory_list_of({nested.substr(0, nested.size() - 2)}) +
             file_list_of({nested})},
    });
}

// Thousands of entries over a few directories, one of them large; some
// mapped names repeat. Each list level runs in the reverse order of first
// occurrence, so the expected lists follow without building a tree.
TEST(FileCheck, ThousandsOfEntriesListedLevelByLevelWithRepeatsWarned)
{
    const int count = 30000;
    const int subdirs = 7;
    std::string map;
    std::string warnings;
    std::vector<std::string> big_files;                  // /data/big, in map order
    std::vector<std::vector<std::string>> small(subdirs);  // /data/dK, in map order
    for (int i = 0; i < count; ++i) {
        const std::string ds = "DS" + std::to_string(i);
        if (i % 3 == 0) {
            std::string path = "/data/d" + std::to_string(i % subdirs) + "/f" + std::to_string(i);
            small[i % subdirs].push_back(path);
            map += file(ds, path, i % 2 == 0 ? "0" : "3");
        } else {
            std::string path = "/data/big/f" + std::to_string(i);
            big_files.push_back(path);
            map += file(ds, path);
        }
        if (i % 1000 == 999) {
            // repeats a name of the large directory, found through its index
            const int first = i - 500 - (i - 500) % 3 + 1;
            const std::string path = "/data/big/f" + std::to_string(first);
            map += file("DUP" + std::to_string(i), path);
            warnings += two_files_warning(path, "DS" + std::to_string(first), "DUP" + std::to_string(i));
        }
    }
    // First occurrences under /data: d0 (i=0), big (i=1), d3 (i=3), d6, d2, d5, d1, d4.
    const std::vector<std::string> order = {"d0", "big", "d3", "d6", "d2", "d5", "d1", "d4"};
    std::vector<std::string> dirs;
    std::vector<std::string> files;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        dirs.push_back("/data/" + *it);
        const auto& members = *it == "big" ? big_files : small[(*it)[1] - '0'];
        for (auto f = members.rbegin(); f != members.rend(); ++f) {
            const int i = std::stoi(f->substr(f->rfind('f') + 1));
            files.push_back(*f + (*it != "big" && i % 2 == 1 ? "_00" : ""));
        }
    }
    expect_runs({{"generated", map, {"-K", "-x", "-y"}, warnings + directory_list_of(dirs) + file_list_of(files)}});
}

}  // namespace

namespace {

// The tree built one entry after another, as the rules tell it, with the
// warning blocks in the order they come and the two lists.
struct model_node {
    bool file = false;
    std::size_t entry = 0;
    std::vector<std::string> children;  // in the order they were made
};

struct model_entry {
    std::string dataset;
    std::string catalog;
    std::string type;
    std::string path;
    std::string gdg;
};

std::string model_run(const std::vector<model_entry>& entries, bool dirs, bool files)
{
    const std::string root = std::string(1, '\0');
    std::map<std::string, model_node> tree;
    tree[root] = {};
    std::string out;
    auto make = [&](const std::string& parent, const std::string& key, bool file, std::size_t e) {
        tree[key] = {file, e, {}};
        tree[parent].children.push_back(key);
    };
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const model_entry& m = entries[e];
        if (m.type == "VS")
            continue;
        const bool library = m.catalog == "__LIB";
        std::string parent = root;
        std::size_t start = 0;
        for (std::size_t slash = m.path.find('/'); slash != std::string::npos;
             start = slash + 1, slash = m.path.find('/', start)) {
            const std::string key = m.path.substr(0, slash);
            auto found = tree.find(key);
            if (found == tree.end()) {
                make(parent, key, false, e);
            } else if (found->second.file) {
                const model_entry& f = entries[found->second.entry];
                out += file_then_directory_warning(m.path.substr(start, slash - start), f.dataset, f.path, m.dataset,
                                                   m.path);
                found->second = {false, e, found->second.children};
            }
            parent = key;
        }
        auto found = tree.find(m.path);
        if (found == tree.end()) {
            make(parent, m.path, !library, e);
            continue;
        }
        const model_entry& f = entries[found->second.entry];
        const std::string name = m.path.substr(start);
        if (m.dataset == f.dataset)
            out += same_dataset_warning(f.dataset);
        else if (library && found->second.file)
            out += file_then_directory_warning(name, f.dataset, f.path, m.dataset, m.path);
        else if (library)
            out += two_directories_warning(m.path, f.dataset, m.dataset);
        else if (found->second.file)
            out += two_files_warning(m.path, f.dataset, m.dataset);
        else
            out += directory_then_file_warning(name, f.dataset, f.path, m.dataset, m.path);
    }
    auto list = [&](bool directories) {
        std::vector<std::string> lines;
        std::string previous;
        std::vector<std::pair<std::string, std::size_t>> stack = {{root, 0}};
        while (!stack.empty()) {
            auto& [key, done] = stack.back();
            const model_node& node = tree[key];
            if (done == node.children.size()) {
                stack.pop_back();
                continue;
            }
            const std::string child = node.children[node.children.size() - 1 - done++];
            const model_node& c = tree[child];
            if (!c.children.empty()) {
                stack.push_back({child, 0});
                continue;
            }
            std::string line = child;
            if (!directories) {
                if (c.file)
                    lines.push_back(child + (entries[c.entry].gdg != "0" ? "_00" : ""));
                continue;
            }
            if (c.file && line.rfind('/') != std::string::npos)
                line = line.substr(0, line.rfind('/'));
            if (previous.empty() || previous != line)
                lines.push_back(line);
            previous = line;
        }
        return directories ? directory_list_of(lines) : file_list_of(lines);
    };
    if (dirs)
        out += list(true);
    if (files)
        out += list(false);
    return out;
}

// A map of many entries over few directories with conflicts of every kind
// all through it, each between entries near one another and far apart.
std::vector<model_entry> conflicting_map(std::size_t count)
{
    std::vector<model_entry> entries;
    std::uint64_t state = 12345;
    auto next = [&](std::uint64_t n) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return (state >> 33) % n;
    };
    const std::vector<std::string> tops = {"/data", "/work", "rel", "", "/data/x"};
    for (std::size_t i = 0; i < count; ++i) {
        model_entry m{"DS" + std::to_string(i), "CAT", "FS", "", "0"};
        const std::string dir = tops[next(tops.size())] + "/d" + std::to_string(next(300)) +
                                (next(3) == 0 ? "/s" + std::to_string(next(5)) : "");
        m.path = dir + "/f" + std::to_string(i);
        const std::size_t kind = next(100);
        const model_entry* earlier = entries.empty() ? nullptr : &entries[next(entries.size())];
        if (i > 0 && kind < 4) {
            const model_entry& near = entries[i - 1 - next(std::min<std::size_t>(i, 40))];
            m.path = near.path;  // a file twice, close by
        } else if (earlier != nullptr && kind < 7) {
            m.path = earlier->path;  // a file twice, far apart
            if (kind == 6)
                m.dataset = earlier->dataset;
        } else if (earlier != nullptr && kind < 9) {
            m.path = earlier->path + "/below";  // a file used as a directory
        } else if (kind < 11) {
            m.path = dir;  // a directory used as a file
        } else if (kind < 13) {
            m.catalog = "__LIB";
            if (earlier != nullptr && kind == 12)
                m.path = earlier->path;
        } else if (kind < 16) {
            m.type = "VS";
        } else if (kind < 18) {
            m.gdg = std::to_string(next(4));
        } else if (kind == 18) {
            m.path = "top" + std::to_string(next(50));  // under the root
        }
        entries.push_back(m);
    }
    return entries;
}

std::string map_text(const std::vector<model_entry>& entries)
{
    std::string text;
    for (const model_entry& m : entries)
        text += m.dataset + ";" + m.catalog + ";" + m.type + ";" + m.path + ";;" + m.gdg + ";\n";
    return text;
}

// The tree is worked out in pieces on several processors; whatever their
// number, the warnings and lists are those of one entry after another.
TEST(FileCheck, ManyConflictsOnAnyNumberOfThreads)
{
    const std::vector<model_entry> entries = conflicting_map(120000);
    const std::string expected = model_run(entries, true, true);
    for (const char* kind : {"is multiply defined in File_Map", "# Warning file ", "# Warning directory ",
                             "and as directory in dataset", "and as file in dataset"})
        ASSERT_NE(expected.find(kind), std::string::npos) << kind;
    ASSERT_GT(std::count(expected.begin(), expected.end(), '#'), 10000);
    trel_case c = as_run({"", map_text(entries), {"-K", "-x", "-y"}, expected});
    for (const char* threads : {"1", "2", "3", "7", ""}) {
        c.name = std::string("TREL_THREADS=") + threads;
        c.options.env["TREL_THREADS"] = threads;
        expect_run(c);
    }
}

// The trace of a run on one processor is the expectation for a run on all.
TEST(FileCheck, TraceOnAnyNumberOfThreads)
{
    const std::string map = map_text(conflicting_map(40000));
    const std::vector<std::string> args = {"-a", "-i", "in.map", "-K", "-x", "-y"};
    scratch_dir dir;
    dir.write("in.map", map);
    run_options one_thread;
    one_thread.env["TREL_THREADS"] = "1";
    const trel_result single = run_trel(args, dir.path(), one_thread);
    EXPECT_EQ(single.status, 0);
    EXPECT_NE(single.out.find("orv_create_pathnames message 147"), std::string::npos);
    trel_case all = {"TREL_THREADS=", {{"in.map", map}}, args, single.out, single.err};
    all.options.env["TREL_THREADS"] = "";
    expect_run(all);
}

// The tree looks names and paths up by hash: equal names hash alike, every
// byte and the length take part, and a path's leading parts hash in one
// pass as they would alone.
TEST(PathTreeHash, EqualNamesAlikeEveryByteCountsLeadingPartsInOnePass)
{
    EXPECT_EQ(text_hash("PROD.PAYROLL.EMPFILE"), text_hash(std::string("PROD.PAYROLL.EMPFILE")));
    // Names of every length of a last part word, each byte changed in turn.
    const std::string letters = "ABCDEFGHIJKLMNOPQRS";
    for (std::size_t length = 1; length <= letters.size(); ++length) {
        const std::string name = letters.substr(0, length);
        for (std::size_t i = 0; i < name.size(); ++i) {
            std::string other = name;
            other[i] = 'z';
            EXPECT_NE(text_hash(name), text_hash(other)) << length << " " << i;
        }
    }
    EXPECT_NE(text_hash(""), text_hash(std::string_view("\0", 1)));
    // The leading parts of a path, hashed in one pass over it.
    const std::string path = "/data/prod/payroll/master.dat";
    std::uint64_t h = hash_mix;
    for (std::size_t length = 0; length <= path.size(); ++length) {
        if (length % 8 == 0 && length > 0)
            h = hash_word(h, path.data() + length - 8);
        EXPECT_EQ(hash_end(h, path.data(), length), text_hash(std::string_view(path).substr(0, length))) << length;
    }
}

// The directory and file lists for names directly below the root of the
// tree: a mapped name without "/" is its own directory line, and a GDG
// entry's file line carries "_00" there as deeper down.
TEST(FileLists, NamesBelowTheRootKeepTheirGdgSuffix)
{
    const std::string map = "G;C;FS;gdata;;3;\nH;C;FS;plain;;0;\nE;C;FS;empty;;;\n";
    expect_runs({
        {"file list, in the reverse order of the map", map, {"-K", "-y"},
         file_list("empty_00\nplain\ngdata_00\n"), "", 0},
        {"both lists of a single GDG entry", "G;C;FS;gdata;;3;\n", {"-K", "-x", "-y"},
         directory_list("gdata\n") + file_list("gdata_00\n"), "", 0},
        {"00 is no 0", "Z;C;FS;zz;;00;\nO;C;FS;one;;0;\n", {"-K", "-y"},
         file_list("one\nzz_00\n"), "", 0},
    });
}

}  // namespace
