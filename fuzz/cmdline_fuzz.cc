// The whole program on any command line: each input line is one argument
// word, run in a directory that holds a small map.
#include "fuzz_support.h"

namespace {

const char map[] =
    "# DSN;catalog;type;mapped name;record properties;GDG;\n"
    "PROD.PAYROLL.MASTER;MASTERCAT;FS;/data/prod/payroll/master.dat;;0;\n"
    "PROD.PAYROLL.HISTORY;MASTERCAT;FS;/data/prod/payroll/history;;5;\n"
    "PROD.AR.CUSTOMER;USERCAT2;VS;/data/prod/vsam/customer;;0;\n"
    "&ENV..BATCH.LOG;MASTERCAT;FS;/data/${ENV}/batch/log;;7;\n"
    "SYS1.PROCLIB;__LIB;FS;/lib/proclib;;0;\n"
    "BAD.LINE;NOCAT\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args = fuzz_lines(data, size);
    for (const auto& word : args) {
        // Every name stays inside the run's own directory.
        if (word.find('/') != std::string::npos)
            return 0;
    }
    fuzz_trel(args, {{"prod.map", map}});
    return 0;
}
