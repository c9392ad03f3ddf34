// The integrity check end to end, each case worked out from the documented
// rules: the warning blocks of the path tree with their arguments, and the
// order of the directory and file lists.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "listing.h"
#include "run_trel.h"

namespace {

TEST(CrosscheckFileCheck, ListHeadersAndEndAreEightyOneBytes)
{
    // No program runs here. The three constants are expected text, so a change in their length is
    // caught on its own and not as a failure in some list comparison.
    EXPECT_EQ(directory_list_header.size(), 81u);
    EXPECT_EQ(file_list_header.size(), 81u);
    EXPECT_EQ(check_list_end.size(), 81u);
}

TEST(CrosscheckFileCheck, ConflictWarningsQuoteBothEntries)
{
    const std::vector<map_run> cases = {
        {"same dataset, same name",
         "A;C;FS;/u/x;;0;\nA;C2;FS;/u/x;;3;\n",
         {"-K"},
         same_dataset_warning("A")},
        {"two files",
         "A;C;FS;/u/x;;0;\nB;C;FS;/u/x;;0;\n",
         {"-K", "-y"},
         two_files_warning("/u/x", "A", "B") + file_list("/u/x\n")},
        {"a file becomes a directory, later entries below it are quiet",
         "A;C;FS;/u/data/x;;0;\nB;C;FS;/u/data/x/y;;0;\nC;C;FS;/u/data/x/z;;0;\n",
         {"-K", "-x", "-y"},
         file_then_directory_warning("x", "A", "/u/data/x", "B", "/u/data/x/y") + directory_list("/u/data/x\n") +
             file_list("/u/data/x/z\n/u/data/x/y\n")},
        {"a directory then the same name as file",
         "B;C;FS;/u/data/x/y;;0;\nA;C;FS;/u/data/x;;0;\n",
         {"-K", "-x", "-y"},
         directory_then_file_warning("x", "B", "/u/data/x/y", "A", "/u/data/x") + directory_list("/u/data/x\n") +
             file_list("/u/data/x/y\n")},
        {"two libraries",
         "L1;__LIB;FS;/lib/one;;0;\nL2;__LIB;FS;/lib/one;;0;\n",
         {"-K", "-x", "-y"},
         two_directories_warning("/lib/one", "L1", "L2") + directory_list("/lib/one\n") + file_list("")},
        {"a library over a file",
         "F;C;FS;/lib/one;;0;\nL;__LIB;FS;/lib/one;;0;\n",
         {"-K", "-x", "-y"},
         file_then_directory_warning("one", "F", "/lib/one", "L", "/lib/one") + directory_list("/lib\n") +
             file_list("/lib/one\n")},
        {"a library twice in one dataset",
         "L;__LIB;FS;/lib/one;;0;\nL;__LIB;FS;/lib/one;;0;\n",
         {"-K"},
         same_dataset_warning("L")},
        {"a library over an inner directory",
         "A;C;FS;/d/s/g;;0;\nL;__LIB;VS2;/d/s;;0;\n",
         {"-K"},
         two_directories_warning("/d/s", "A", "L")},
        {"a file over a library",
         "L;__LIB;FS;/d/s;;0;\nF;C;FS;/d/s;;0;\n",
         {"-K", "-x", "-y"},
         directory_then_file_warning("s", "L", "/d/s", "F", "/d/s") + directory_list("/d/s\n") + file_list("")},
        {"a file over an inner directory",
         "A;C;FS;/d/s/g;;0;\nB;C;FS;/d/s;;0;\n",
         {"-K"},
         directory_then_file_warning("s", "A", "/d/s/g", "B", "/d/s")},
        {"the entry that made a directory is the one quoted afterwards",
         "A;C;FS;/u/x;;0;\nB;C;FS;/u/x/y;;0;\nA;C;FS;/u/x;;0;\nB;C;FS;/u/x;;0;\n",
         {"-K"},
         file_then_directory_warning("x", "A", "/u/x", "B", "/u/x/y") +
             directory_then_file_warning("x", "B", "/u/x/y", "A", "/u/x") + same_dataset_warning("B")},
        {"a file at an inner position of several entries",
         "R;C;FS;a;;0;\nS;C;FS;a/b/c;;0;\nT;C;FS;a/b;;0;\n",
         {"-K", "-x", "-y"},
         file_then_directory_warning("a", "R", "a", "S", "a/b/c") +
             directory_then_file_warning("b", "S", "a/b/c", "T", "a/b") + directory_list("a/b\n") +
             file_list("a/b/c\n")},
        {"VSAM entries take no part",
         "V;C;VS;/u/x;;0;\nF;C;FS;/u/x;;0;\nW;C;VS;/u/x;;0;\nv;C;vs;/u/v;;0;\n",
         {"-K", "-y"},
         file_list("/u/v\n/u/x\n")},
        {"names differing in case are different",
         "A;C;FS;/u/A;;0;\nB;C;FS;/u/a;;0;\n",
         {"-K", "-y"},
         file_list("/u/a\n/u/A\n")},
        {"no conflict writes nothing", "A;C;FS;/u/a;;0;\nB;C;FS;/u/b;;0;\n", {"-K"}, ""},
        {"warnings leave the status alone; the map reader's do not",
         "A;C;FS;/u/x;;0;\nA;C;FS;/u/x;;0;\nBAD\n",
         {"-K"},
         same_dataset_warning("A"),
         banner("FM0025(W) WARNING. Invalid Dataset Name in in.map at line 3."),
         1},
        {"-o names a new file that is not written",
         "A;C;FS;/u/a;;0;\n",
         {"-K", "-o", "new.map", "-y"},
         file_list("/u/a\n")},
    };
    expect_runs(cases);
}

TEST(CrosscheckFileCheck, ListsFollowTheTreeInReverseOrder)
{
    std::string deep(1024, '/');
    const std::vector<map_run> cases = {
        {"empty map", "", {"-K", "-x", "-y"}, directory_list("") + file_list("")},
        {"only comments and VSAM entries",
         "# c\nV;C;VS;/u/v;;0;\n",
         {"-K", "-y", "-x"},
         directory_list("") + file_list("")},
        {"two directories",
         "A;C;FS;/u/a/f1;;0;\nB;C;FS;/u/a/f2;;0;\nC;C;FS;/u/b/g1;;0;\n",
         {"-K", "-x", "-y"},
         directory_list("/u/b\n/u/a\n") + file_list("/u/b/g1\n/u/a/f2\n/u/a/f1\n")},
        {"a directory on both sides of a subdirectory",
         "A;C;FS;/d/f1;;0;\nB;C;FS;/d/s/g;;0;\nC;C;FS;/d/f2;;0;\n",
         {"-K", "-x", "-y"},
         directory_list("/d\n/d/s\n/d\n") + file_list("/d/f2\n/d/s/g\n/d/f1\n")},
        {"only the directory list",
         "A;C;FS;/d/f1;;0;\n",
         {"-K", "-x"},
         directory_list("/d\n")},
        {"only the file list", "A;C;FS;/d/f1;;0;\n", {"-K", "-y"}, file_list("/d/f1\n")},
        {"GDG suffix by the number's text",
         "G;C;FS;/g/data;;5;\nE;C;FS;/g/empty;;;\nZ;C;FS;/g/zero;;0;\nD;C;FS;/g/dz;;00;\n",
         {"-K", "-x", "-y"},
         directory_list("/g\n") + file_list("/g/dz_00\n/g/zero\n/g/empty_00\n/g/data_00\n")},
        {"a library leaf is a directory, a library with files below is not listed itself",
         "L;__LIB;FS;/lib/one;;0;\nM;__LIB;FS;/lib2;;0;\nF;C;FS;/lib2/f;;0;\n",
         {"-K", "-x", "-y"},
         directory_list("/lib2\n/lib/one\n") + file_list("/lib2/f\n")},
        {"names without a slash",
         "A;C;FS;data1;;0;\nB;C;FS;data2;;7;\n",
         {"-K", "-x", "-y"},
         directory_list("data2\ndata1\n") + file_list("data2_00\ndata1\n")},
        {"an absolute name",
         "A;C;FS;/a/b;;0;\n",
         {"-K", "-x", "-y"},
         directory_list("/a\n") + file_list("/a/b\n")},
        {"a trailing slash and a doubled slash",
         "A;C;FS;/u/;;0;\nB;C;FS;a//b;;0;\n",
         {"-K", "-x", "-y"},
         directory_list("a/\n/u\n") + file_list("a//b\n/u/\n")},
        {"a file turned into a directory keeps its place",
         "A;C;FS;/d/x;;0;\nB;C;FS;/d/y;;0;\nC;C;FS;/d/x/z;;0;\n",
         {"-K", "-x", "-y"},
         file_then_directory_warning("x", "A", "/d/x", "C", "/d/x/z") + directory_list("/d\n/d/x\n") +
             file_list("/d/y\n/d/x/z\n")},
        {"an empty previous line never suppresses",
         "A;C;FS;/x;;0;\nB;C;FS;/y;;0;\n",
         {"-K", "-x", "-y"},
         directory_list("\n\n") + file_list("/y\n/x\n")},
        {"the deepest mapped name",
         "D;C;FS;" + deep + ";;0;\n",
         {"-K", "-x", "-y"},
         directory_list(std::string(1023, '/') + "\n") + file_list(deep + "\n")},
    };
    expect_runs(cases);
}

// Many directories whose files come interleaved: each level lists its names
// in the reverse order of their first appearance.
TEST(CrosscheckFileCheck, InterleavedDirectoriesListInReverseOrderOfFirstAppearance)
{
    const int ndirs = 120;
    const int nfiles = 40;
    std::string map;
    for (int f = 0; f < nfiles; ++f)
        for (int d = 0; d < ndirs; ++d)
            map += "D" + std::to_string(d) + "F" + std::to_string(f) + ";C;FS;/p/" + std::to_string(d) + "/" +
                   std::to_string(f) + ";;" + (f % 7 == 0 ? "3" : "0") + ";\n";
    // Numeric names again under other parents; none of them clashes.
    map += "X;C;FS;/p/1/2/3;;0;\n";
    // /p/1/2 was a file; it turned into a directory where it stood.
    std::string warning = file_then_directory_warning("2", "D1F2", "/p/1/2", "X", "/p/1/2/3");
    // The directory /p/1 is written again after its subdirectory.
    std::string expected_dirs;
    {
        std::string before;
        for (int d = ndirs - 1; d > 1; --d) before += "/p/" + std::to_string(d) + "\n";
        // Children of /p/1 in reverse order of creation: 39 .. 3, then 2 (a
        // directory), then 1, 0.
        expected_dirs = before + "/p/1\n/p/1/2\n/p/1\n/p/0\n";
    }
    std::string expected_files;
    for (int d = ndirs - 1; d >= 0; --d)
        for (int f = nfiles - 1; f >= 0; --f) {
            std::string suffix = f % 7 == 0 ? "_00" : "";
            if (d == 1 && f == 2)
                expected_files += "/p/1/2/3\n";
            else
                expected_files += "/p/" + std::to_string(d) + "/" + std::to_string(f) + suffix + "\n";
        }
    expect_runs({
        {"interleaved",
         map,
         {"-K", "-x", "-y"},
         warning + directory_list(expected_dirs) + file_list(expected_files)},
    });
}

}  // namespace
