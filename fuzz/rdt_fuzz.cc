// The record property action on any record descriptor table: the reader, the
// comparison and the update against a small fixed map, with the property
// files written into a directory of the process's own; the change report and
// the writer. Each changed entry must name a file of that directory which
// holds the line of a format whose code and length make up the file's name.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "filemap_reader.h"
#include "fuzz_support.h"
#include "options.h"
#include "select.h"
#include "recprop.h"

namespace {

// The tests' names and the example table's; A.PLAIN twice, a VSAM entry with
// a property file, a library, a GDG, a variable and an empty dataset name.
const char rec_map[] =
    "# record property fuzz map\n"
    "A.PLAIN;CAT1;FS;/d/plain;;0;\n"
    "A.VSAM;CAT1;VS;/d/vsam;old.trel;0;\n"
    "A.LIB;__LIB;FS;/d/lib;;0;\n"
    "A.GDG;CAT2;FS;/d/gdg;;3;\n"
    "A.PLAIN;CAT3;FS;/d/plain2;;0;\n"
    "PROD.PAYROLL.MASTER;MASTERCAT;FS;/data/prod/payroll/master.dat;;0;\n"
    "PROD.GL.JOURNAL;USERCAT3;FS;/data/prod/gl/journal.dat;/data/prod/recprop/FB80.trel;0;\n"
    "PROD.PAYROLL.EMPFILE;USERCAT1;VS;/data/prod/vsam/empfile;;0;\n"
    "&ENV..BATCH.LOG;MASTERCAT;FS;/data/${ENV}/batch/log;;7;\n"
    ";;FS;;;0;\n";

bool read_file(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream s;
    s << in.rdbuf();
    content = s.str();
    return true;
}

// The line is that of a format whose code and length, joined, are `stem`.
bool line_fits(const std::string& line, const std::string& stem)
{
    if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1)
        return false;
    const std::string text = line.substr(0, line.size() - 1);
    const auto fits = [&](const std::string& prefix, const std::string& code) {
        return text.starts_with(prefix) && stem == code + text.substr(prefix.size());
    };
    if (fits("record ", "F") || fits("recordv ", "V"))
        return true;
    const auto blank = text.find(' ');
    return blank != std::string::npos && stem == text.substr(0, blank) + text.substr(blank + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& dir = fuzz_dir();
    const std::string table = dir + "/r.tab";
    const std::string props = dir + "/props";
    const std::string out = dir + "/out.map";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz_clear_dir();
    fuzz_write_file(table, text);
    if (mkdir(props.c_str(), 0777) != 0)
        fuzz_fail("cannot make the property directory");

    fuzz_reset_run();
    if (fuzz_step([&] {
            fuzz_get_params({"-i", "fuzz.map", "-r", table, "-R", props, "-p", "-P", "-o", out});
        }) != -1)
        fuzz_fail("command line refused");
    if (fuzz_step([] { orv_load_file_map_from(rec_map); }) != -1)
        fuzz_fail("fixed map refused");
    const std::vector<fuzz_fields> before = fuzz_snapshot();

    const table_action<rec_entry>& action = rec_table_action;
    loaded_table<rec_entry> loaded;
    const int load = fuzz_step([&] { load_table(action, loaded); });
    if (load == 2)
        return 0;
    if (load != -1)
        fuzz_fail("reader ended otherwise than with an error");
    const int compare = fuzz_step([&] { compare_table(action, loaded); });
    if (compare != -1 && compare != 1)
        fuzz_fail("comparison ended otherwise than with its warning");
    // An overlong path or a file that cannot be written ends the run.
    const int update = fuzz_step([&] { update_from_table(action, loaded); });
    if (update != -1 && update != 1 && update != 2)
        fuzz_fail("update ended otherwise than with a message");
    if (compare == 1 && update != 1)
        fuzz_fail("update found what the comparison did not");
    if (update != -1)
        return 0;

    const std::string prefix = props + "/";
    const std::vector<std::size_t> changed =
        fuzz_changed_in(before, FIELD_RECPROPERTY, "the update changed more than the record property path");
    for (std::size_t i : changed) {
        const fuzz_fields now = fuzz_fields_of(filemap_list[i]);
        const std::string& path = now[FIELD_RECPROPERTY];
        if (text.find(now[FIELD_DATASET]) == std::string_view::npos || now[FIELD_DATASET].empty())
            fuzz_fail("the update changed an entry that the table does not name");
        if (path.size() >= field_limit[FIELD_RECPROPERTY] || !path.starts_with(prefix) || !path.ends_with(".trel") ||
            path.find('/', prefix.size()) != std::string::npos)
            fuzz_fail("the property path is not that of a file in the -R directory");
    }
    if (fuzz_step(orv_print_changes) != -1)
        fuzz_fail("change report found nothing changed");
    // The files take their names as the map is written.
    fuzz_check_written_map(out);
    for (std::size_t i : changed) {
        const fuzz_fields now = fuzz_fields_of(filemap_list[i]);
        const std::string& path = now[FIELD_RECPROPERTY];
        std::string line;
        if (!read_file(path, line))
            fuzz_fail("the property file is missing");
        const std::string stem = path.substr(prefix.size(), path.size() - prefix.size() - 5);
        if (!line_fits(line, stem))
            fuzz_fail("the property file holds another line than its name says");
    }
    return 0;
}
