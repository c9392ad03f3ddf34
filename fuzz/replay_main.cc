// Runs a fuzz target once on each file named, or on each file in each
// directory named: the regression tests replay found inputs this way.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"

namespace {

void replay(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        std::exit(3);
    }
    std::stringstream s;
    s << in.rdbuf();
    std::string data = s.str();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string path = argv[i];
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::vector<std::string> names;
            if (DIR* d = opendir(path.c_str())) {
                while (dirent* e = readdir(d)) {
                    if (e->d_name[0] != '.')
                        names.push_back(path + "/" + e->d_name);
                }
                closedir(d);
            }
            std::sort(names.begin(), names.end());
            for (const auto& name : names)
                replay(name);
        } else {
            replay(path);
        }
    }
    return 0;
}
