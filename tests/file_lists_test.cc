// The directory and file lists of FILE_CHECK for names directly below the
// root of the tree: a mapped name without "/" is its own directory line, and
// a GDG entry's file line carries "_00" there as deeper down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_trel.h"

namespace {

const std::string dir_head = "#----------------------- List of directories -----------------------------------\n";
const std::string file_head = "#----------------------- List of files -----------------------------------------\n";
const std::string list_end = "#" + std::string(79, '-') + "\n";

TEST(FileLists, NamesBelowTheRootKeepTheirGdgSuffix)
{
    const std::string map = "G;C;FS;gdata;;3;\nH;C;FS;plain;;0;\nE;C;FS;empty;;;\n";
    const std::vector<trel_case> cases = {
        {"file list, in the reverse order of the map", {{"in.map", map}}, {"-i", "in.map", "-K", "-y"},
         file_head + "empty_00\nplain\ngdata_00\n" + list_end, "", 0},
        {"both lists of a single GDG entry", {{"in.map", "G;C;FS;gdata;;3;\n"}}, {"-i", "in.map", "-K", "-x", "-y"},
         dir_head + "gdata\n" + list_end + file_head + "gdata_00\n" + list_end, "", 0},
        {"00 is no 0", {{"in.map", "Z;C;FS;zz;;00;\nO;C;FS;one;;0;\n"}}, {"-i", "in.map", "-K", "-y"},
         file_head + "one\nzz_00\n" + list_end, "", 0},
    };
    for (const auto& c : cases)
        expect_run(c);
}

}  // namespace
