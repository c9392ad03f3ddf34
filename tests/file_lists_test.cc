// The directory and file lists of FILE_CHECK for names directly below the
// root of the tree: a mapped name without "/" is its own directory line, and
// a GDG entry's file line carries "_00" there as deeper down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing.h"
#include "run_trel.h"

namespace {

TEST(FileLists, NamesBelowTheRootKeepTheirGdgSuffix)
{
    const std::string map = "G;C;FS;gdata;;3;\nH;C;FS;plain;;0;\nE;C;FS;empty;;;\n";
    const std::vector<trel_case> cases = {
        {"file list, in the reverse order of the map", {{"in.map", map}}, {"-i", "in.map", "-K", "-y"},
         file_list("empty_00\nplain\ngdata_00\n"), "", 0},
        {"both lists of a single GDG entry", {{"in.map", "G;C;FS;gdata;;3;\n"}}, {"-i", "in.map", "-K", "-x", "-y"},
         directory_list("gdata\n") + file_list("gdata_00\n"), "", 0},
        {"00 is no 0", {{"in.map", "Z;C;FS;zz;;00;\nO;C;FS;one;;0;\n"}}, {"-i", "in.map", "-K", "-y"},
         file_list("one\nzz_00\n"), "", 0},
    };
    for (const auto& c : cases)
        expect_run(c);
}

}  // namespace
