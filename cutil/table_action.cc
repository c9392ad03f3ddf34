// What the steps of every table-driven action share: the report of the
// table's reading and the stop when a step finds nothing.
#include "table_action.h"

void report_table_reading(const char* step, const std::string& file, int open_message, int err,
                          const diagnostics& log, const std::optional<alloc_site>& no_storage, std::size_t rows)
{
    if (err != 0)
        orv_abort_sys("fopen()", err, open_message, file.c_str(), err);
    // The tables' warnings leave the flag alone.
    report_diagnostics(log.list(), false);
    if (no_storage)
        report_alloc_site(*no_storage);
    ORV_TRACE("%s return OK, %zu entries", step, rows);
}

void stop_for_nothing_found(int stop, const std::string& table_file, bool table_first)
{
    if (table_first)
        orv_stop(stop, table_file.c_str(), h_fileinput.c_str());
    orv_stop(stop, h_fileinput.c_str(), table_file.c_str());
}
