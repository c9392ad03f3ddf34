// The skeleton of the table-driven actions: their steps, in order.
#include "table_action.h"

#include "driver.h"
#include "filemap_writer.h"
#include "parallel.h"
#include "select.h"

void table_action::load()
{
    ORV_TRACE("%s begin, file %s", info_.load_step, info_.table_file->c_str());
    take_text();
    // Storage that runs out in the parse is kept with the reading, as it
    // is in work run in pieces, and reported below.
    run_pieces(1, [this](std::size_t) { parse_text(); });
    if (int err = read_error())
        orv_abort_sys("fopen()", err, info_.open_message, info_.table_file->c_str(), err);
    // The tables' warnings leave the flag alone.
    report_diagnostics(parse_log().list(), false);
    if (parse_no_storage())
        report_storage_site(*parse_no_storage());
    const std::size_t rows = take_rows();
    ORV_TRACE("%s return OK, %zu entries", info_.load_step, rows);
}

void table_action::compare()
{
    ORV_TRACE("%s begin", info_.compare_step);
    make_index();
    print_search_header();
    bool found = false;
    for_each_match([&](const filemap_entry& entry) {
        print_entry_line(entry);
        found = true;
    });
    printline();
    if (!found) {
        ORV_TRACE("%s no matching entry", info_.compare_step);
        if (info_.compare_names_table_first)
            orv_stop(info_.compare_stop, info_.table_file->c_str(), h_fileinput.c_str());
        orv_stop(info_.compare_stop, h_fileinput.c_str(), info_.table_file->c_str());
    }
    ORV_TRACE("%s return OK", info_.compare_step);
}

void table_action::update()
{
    ORV_TRACE("%s begin", info_.update_step);
    const long count = apply();
    write_files();
    if (count == 0) {
        ORV_TRACE("%s %s", info_.update_step, info_.update_none_note);
        orv_stop(info_.update_stop, h_fileinput.c_str(), info_.table_file->c_str());
    }
    ORV_TRACE("%s return OK, %ld %s", info_.update_step, count, info_.update_count_note);
}

// Load the table; work and report: the compare, the update with its files,
// the change report; write the output map last.
void run_table_action(table_action& action)
{
    const table_action_info& info = action.info();
    main_step(info.load_step, [&] { action.load(); });
    if (kvar_search_option)
        main_step(info.compare_step, [&] { action.compare(); });
    main_step(info.update_step, [&] { action.update(); });
    if (kvar_print_option)
        main_step("orv_print_changes", orv_print_changes);
    if (!h_fileoutput.empty())
        main_step("orv_write_file_map", orv_write_file_map);
}
