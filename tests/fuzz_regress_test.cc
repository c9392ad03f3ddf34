// Every seed and every input that a fuzz target once found a fault with
// (fuzz/corpus/<target>/, fuzz/regress/<target>/) replayed through the
// target's own entry point; in the sanitizer build this is where they are
// checked for memory faults.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "run_trel.h"

namespace {

struct fuzz_input {
    std::string target;
    std::string path;  // from the source directory
};

void PrintTo(const fuzz_input& input, std::ostream* os)
{
    *os << input.path;
}

std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<fuzz_input> fuzz_inputs()
{
    std::vector<fuzz_input> inputs;
    for (const char* kind : {"regress", "corpus"}) {
        std::string base = std::string("fuzz/") + kind;
        for (const auto& target : entries(std::string(TREL_SOURCE_DIR) + "/" + base)) {
            for (const auto& name : entries(std::string(TREL_SOURCE_DIR) + "/" + base + "/" + target))
                inputs.push_back({target, base + "/" + target + "/" + name});
        }
    }
    return inputs;
}

class FuzzRegress : public testing::TestWithParam<fuzz_input> {};

TEST_P(FuzzRegress, ReplaysCleanly)
{
    const fuzz_input& input = GetParam();
    run_options options;
    options.program = std::string(TREL_BUILD_DIR) + "/fuzz/replay_" + input.target;
    scratch_dir dir;
    auto r = run_trel({std::string(TREL_SOURCE_DIR) + "/" + input.path}, dir.path(), options);
    EXPECT_EQ(r.status, 0) << r.err;
}

std::string test_name(const testing::TestParamInfo<fuzz_input>& info)
{
    std::string name = info.param.path.substr(std::string("fuzz/").size());
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzRegress, testing::ValuesIn(fuzz_inputs()), test_name);

}  // namespace
