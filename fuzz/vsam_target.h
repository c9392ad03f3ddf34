// The VSAM actions on any table, FCT macros or CEDA definitions: the reader,
// the comparison and the update against a small fixed map, the change report
// and the writer. What the update did is checked against the table as read:
// each entry that the table names ends with the file of the table's last
// definition of its name, every other entry is left as it was.
#pragma once

#include <unistd.h>

#include <unordered_map>

#include "filemap_reader.h"
#include "fuzz_support.h"
#include "options.h"
#include "select.h"
#include "vsam.h"

namespace {

// Names of the example tables and of the tests' tables; A.B twice, names
// that differ only in case or by a qualifier, a library, a GDG, a variable
// and an empty dataset name.
const char vsam_map[] =
    "# VSAM fuzz map\n"
    "A.B;CAT1;FS;/x/a;;0;\n"
    "G.D;CAT1;FS;/x/g;/r/g;5;\n"
    "L.B;__LIB;FS;/x/l;;0;\n"
    "a.b;CAT1;FS;/x/lc;;0;\n"
    "A.B.C;CAT1;FS;/x/abc;;0;\n"
    "A.B;CAT2;VS;/x/a2;;0;\n"
    "PROD.PAYROLL.EMPFILE;USERCAT1;VS;/data/prod/vsam/empfile;;0;\n"
    "PROD.PAYROLL.RATES;USERCAT1;VS;/data/prod/vsam/rates;;0;\n"
    "PROD.AR.CUSTOMER;USERCAT2;VS;/data/prod/vsam/customer;;0;\n"
    "PROD.GL.BALANCES;USERCAT3;VS;/data/prod/vsam/glbal;;0;\n"
    "PROD.INV.ITEMS;USERCAT4;VS;/data/prod/vsam/items;;0;\n"
    "&ENV..BATCH.LOG;MASTERCAT;FS;/data/${ENV}/batch/log;;7;\n"
    ";;;;;0;\n";

int vsam_target(const std::uint8_t* data, std::size_t size, bool ceda)
{
    const std::string& dir = fuzz_dir();
    const std::string table = dir + "/t.tab";
    const std::string out = dir + "/out.map";
    fuzz_clear_dir();
    fuzz_write_file(table, std::string_view(reinterpret_cast<const char*>(data), size));

    fuzz_reset_run();
    if (fuzz_step([&] { fuzz_get_params({"-i", "fuzz.map", ceda ? "-v" : "-V", table, "-p", "-P", "-o", out}); }) != -1)
        fuzz_fail("command line refused");
    if (fuzz_step([] { orv_load_file_map_from(vsam_map); }) != -1)
        fuzz_fail("fixed map refused");
    const std::vector<fuzz_fields> before = fuzz_snapshot();

    const table_action<vsam_entry>& action = ceda ? ceda_table_action : fct_table_action;
    loaded_table<vsam_entry> loaded;
    const int load = fuzz_step([&] { load_table(action, loaded); });
    if (load == 2)
        return 0;
    if (load != -1)
        fuzz_fail("reader ended otherwise than with an error");
    std::unordered_map<std::string, const vsam_entry*> last;
    for (const auto& v : loaded.rows) {
        if (v.dsname.empty() || v.file.empty())
            fuzz_fail("table entry without its file or dataset name");
        last[std::string(v.dsname)] = &v;
    }
    bool matched = false;
    bool overlong = false;
    for (const auto& entry : filemap_list) {
        auto it = last.find(std::string(entry.dataset()));
        if (it == last.end())
            continue;
        matched = true;
        for (const auto& v : loaded.rows) {
            if (v.dsname == it->first && v.file.size() > field_limit[FIELD_PATHNAME])
                overlong = true;
        }
    }

    if (fuzz_step([&] { compare_table(action, loaded); }) != (matched ? -1 : 1))
        fuzz_fail("comparison ended otherwise than the table says");
    const int update = fuzz_step([&] { update_from_table(action, loaded); });
    if (update != (!matched ? 1 : overlong ? 2 : -1))
        fuzz_fail("update ended otherwise than the table says");
    if (update != -1)
        return 0;
    for (std::size_t i = 0; i < filemap_list.size(); ++i) {
        const filemap_entry& entry = filemap_list[i];
        fuzz_fields expect = before[i];
        auto it = last.find(expect[FIELD_DATASET]);
        if (it != last.end()) {
            expect[FIELD_TYPE] = "VS";
            expect[FIELD_PATHNAME] = it->second->file;
            expect[FIELD_GDGNUM] = "0";
        }
        if (fuzz_fields_of(entry) != expect || static_cast<bool>(entry.changed) != (it != last.end()))
            fuzz_fail("update gave an entry other fields than the table says");
    }
    if (fuzz_step(orv_print_changes) != -1)
        fuzz_fail("change report found nothing changed");
    fuzz_check_written_map(out);
    return 0;
}

}  // namespace
