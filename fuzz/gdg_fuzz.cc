// The GDG action on any table: the reader, the comparison and the update
// against a small fixed map, the change report and the writer. Only plain
// file entries that the table names may change, and only in their GDG number,
// which must be one the map can hold.
#include <unistd.h>

#include "filemap_reader.h"
#include "fuzz_support.h"
#include "options.h"
#include "select.h"
#include "gdg.h"

namespace {

// The tests' names and the example table's; A.PLAIN twice, a VSAM entry, a
// library, GDGs, a variable and an empty dataset name.
const char gdg_map[] =
    "# GDG fuzz map\n"
    "A.PLAIN;CAT1;FS;/d/plain;;0;\n"
    "A.VSAM;CAT1;VS;/d/vsam;;0;\n"
    "A.LIB;__LIB;FS;/d/lib;;0;\n"
    "A.GDG;CAT2;FS;/d/gdg;;3;\n"
    "A.PLAIN;CAT3;FS;/d/plain2;;0;\n"
    "A.OTHER;CAT1;XY;/d/other;;0;\n"
    "PROD.PAYROLL.HISTORY;MASTERCAT;FS;/data/prod/payroll/history;;5;\n"
    "PROD.PAYROLL.REPORT(+1);USERCAT1;FS;/data/prod/payroll/report;;3;\n"
    "PROD.AR.STATEMNT;USERCAT2;FS;/data/prod/ar/statements;;12;\n"
    "&ENV..BATCH.LOG;MASTERCAT;FS;/data/${ENV}/batch/log;;7;\n"
    ";;FS;;;0;\n";

bool has_letter(std::string_view text)
{
    for (char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
    }
    return false;
}

// The table's pairs by the reader's rules once more, written plainly; empty
// when a line ends the run.
struct gdg_pair {
    std::string dsname;
    std::string number;
};

std::vector<gdg_pair> read_model(std::string_view text, bool& fatal)
{
    std::vector<gdg_pair> pairs;
    fatal = false;
    const bool cut = text.find('\0') != std::string_view::npos;
    while (!text.empty()) {
        const auto nl = text.find('\n');
        std::string line(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (cut)
            line = line.substr(0, line.find('\0'));
        const auto start = line.find_first_not_of(" \t");
        const std::string rest = start == std::string::npos ? "" : line.substr(start);
        auto sep = rest.find(' ');
        if (sep == std::string::npos)
            sep = rest.find('\t');
        if (sep == std::string::npos)
            continue;
        std::string number;
        if (const auto from = rest.find_first_not_of(" \t", sep + 1); from != std::string::npos)
            number = rest.substr(from, rest.find_first_of(" \t\r\n", from) - from);
        if (number.empty() || has_letter(number) || number.find(';') != std::string::npos ||
            leading_integer(number) >= 100 || number.size() > field_limit[FIELD_GDGNUM]) {
            fatal = true;
            return {};
        }
        pairs.push_back({rest.substr(0, sep), number});
    }
    return pairs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& dir = fuzz_dir();
    const std::string table = dir + "/g.tab";
    const std::string out = dir + "/out.map";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz_clear_dir();
    fuzz_write_file(table, text);

    fuzz_reset_run();
    if (fuzz_step([&] { fuzz_get_params({"-i", "fuzz.map", "-N", table, "-p", "-P", "-o", out}); }) != -1)
        fuzz_fail("command line refused");
    if (fuzz_step([] { orv_load_file_map_from(gdg_map); }) != -1)
        fuzz_fail("fixed map refused");
    const std::vector<fuzz_fields> before = fuzz_snapshot();

    const table_action<gdg_entry>& action = gdg_table_action;
    loaded_table<gdg_entry> loaded;
    bool fatal = false;
    const std::vector<gdg_pair> pairs = read_model(text, fatal);
    const int load = fuzz_step([&] { load_table(action, loaded); });
    if (load != (fatal ? 2 : -1))
        fuzz_fail("reader ended otherwise than its rules say");
    if (fatal)
        return 0;
    // What each entry must end with: the number of the last pair that names
    // it, if it is a plain file.
    std::vector<fuzz_fields> expect = before;
    bool named = false;
    for (const auto& pair : pairs) {
        for (auto& e : expect) {
            if (e[FIELD_DATASET] != pair.dsname)
                continue;
            named = true;
            if (e[FIELD_TYPE] == "FS" && e[FIELD_CATALOG] != "__LIB")
                e[FIELD_GDGNUM] = pair.number;
        }
    }
    const int compare = fuzz_step([&] { compare_table(action, loaded); });
    if (compare != -1 && compare != 1)
        fuzz_fail("comparison ended otherwise than with its warning");
    const int update = fuzz_step([&] { update_from_table(action, loaded); });
    if (update != -1 && update != 1)
        fuzz_fail("update ended otherwise than with its warning");
    if (compare != (named ? -1 : 1))
        fuzz_fail("comparison ended otherwise than the table says");
    if (compare == 1 && update != 1)
        fuzz_fail("update found what the comparison did not");
    if (update == -1 && fuzz_snapshot() != expect)
        fuzz_fail("update gave an entry another GDG number than the table says");

    const auto changed_entries = fuzz_changed_in(before, FIELD_GDGNUM, "the update changed more than the GDG number");
    const bool changed = !changed_entries.empty();
    for (std::size_t i : changed_entries) {
        const fuzz_fields now = fuzz_fields_of(filemap_list[i]);
        const std::string& gdg = now[FIELD_GDGNUM];
        if (now[FIELD_TYPE] != "FS" || now[FIELD_CATALOG] == "__LIB")
            fuzz_fail("the update changed an entry that is no plain file");
        if (gdg.empty() || gdg.size() > field_limit[FIELD_GDGNUM] || gdg.find(';') != std::string::npos ||
            has_letter(gdg) || leading_integer(gdg) >= 100)
            fuzz_fail("the update stored a GDG number that the map cannot hold");
        if (text.find(now[FIELD_DATASET]) == std::string_view::npos || now[FIELD_DATASET].empty())
            fuzz_fail("the update changed an entry that the table does not name");
    }
    if ((update == -1) != changed)
        fuzz_fail("update status and changed entries disagree");
    if (update != -1)
        return 0;
    if (fuzz_step(orv_print_changes) != -1)
        fuzz_fail("change report found nothing changed");
    fuzz_check_written_map(out);
    return 0;
}
