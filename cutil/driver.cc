// The run: its options, the map loaded, the chosen action's steps in
// order, the exit status, and the clean-up when a signal ends it.
#include "driver.h"

#include <clocale>
#include <csignal>
#include <cstring>
#include <new>
#include <variant>

#include "change.h"
#include "console.h"
#include "durable_file.h"
#include "filecheck.h"
#include "filemap.h"
#include "map_text.h"
#include "filemap_reader.h"
#include "filemap_writer.h"
#include "gdg.h"
#include "help.h"
#include "options.h"
#include "parallel.h"
#include "property_files.h"
#include "recprop.h"
#include "select.h"
#include "table_action.h"
#include "vsam.h"

namespace {

#define ORV_STEP(step, ...) main_step(#step, [&] { step(__VA_ARGS__); })

// The state of the run's table-driven action, when it has one. It lives
// with the run, which asks for no storage for it.
using table_run = std::variant<std::monostate, table_action_of<vsam_entry>, table_action_of<gdg_entry>,
                               table_action_of<rec_entry>>;

table_action* start_table_action(table_run& run)
{
    switch (kvar_command_option) {
    case ACTION_VSAM:
        return &run.emplace<table_action_of<vsam_entry>>(fct_table_action);
    case ACTION_VSAM_CEDA:
        return &run.emplace<table_action_of<vsam_entry>>(ceda_table_action);
    case ACTION_GDG:
        return &run.emplace<table_action_of<gdg_entry>>(gdg_table_action);
    case ACTION_RECORD_PROPERTY:
        return &run.emplace<table_action_of<rec_entry>>(rec_table_action);
    }
    return nullptr;
}

// Every action runs in four stages: load (the map, read before this, and
// the action's table), work (each step's computation, in pieces, printing
// nothing), report (the step prints what its work found, in order, on this
// thread, and a table update writes its files), and write (the output map,
// last, by the one writer). The steps each work and then report in the
// order the options give them.
void run_action(table_action* table)
{
    const int action = kvar_command_option;
    ORV_TRACE("main action %s", action_name(action));
    if (table != nullptr)
        run_table_action(*table);
    switch (action) {
    case ACTION_FILTER:
        if (kvar_search_option)
            ORV_STEP(orv_search_filemap);
        if (kvar_delete_option)
            ORV_STEP(orv_delete_filemap_entry);
        else
            ORV_STEP(orv_update_filemap);
        if (kvar_print_option)
            ORV_STEP(orv_print_changes);
        if (kvar_print_dataset_gdg_option)
            ORV_STEP(orv_print_dataset_gdg);
        if (!h_fileoutput.empty())
            ORV_STEP(orv_write_file_map);
        break;
    case ACTION_FILE_CHECK: {
        file_check check;
        ORV_STEP(orv_create_pathnames, check);
        if (h_file_check_print_dirs)
            ORV_STEP(orv_file_check_print_dirs, check, nullptr, &check.hroot, 2);
        if (h_file_check_print_files)
            ORV_STEP(orv_file_check_print_dirs, check, nullptr, &check.hroot, 1);
        break;
    }
    }
    // Without an output map, what the run put out and the property files
    // rest on the map as it was read: it is checked once more, first.
    if (h_fileoutput.empty()) {
        orv_check_map_text_unchanged();
        orv_place_property_files();
    }
    ORV_TRACE("end main action %s", action_name(action));
}

// --help and --version are only ever the whole command line: beside other
// words, the option parser refuses them as it refuses any long option.
void answer_help_or_version(int argc, char** argv)
{
    if (argc != 2)
        return;
    if (std::strcmp(argv[1], "--help") == 0) {
        print_long_help();
        end_run(0);
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        out_write("trel " TREL_VERSION "\n");
        end_run(0);
    }
}

}  // namespace

int trel_main(int argc, char** argv)
{
    remove_durable_files_on_signals();
    reserve_emergency_memory();
    // Case conversion follows the environment's locale from the start, not
    // only once a first message has opened the catalog.
    std::setlocale(LC_CTYPE, "");
    // A write beyond the file-size limit then fails with EFBIG and is reported
    // like any other failed write, instead of killing the run.
    std::signal(SIGXFSZ, SIG_IGN);
    take_parallel_settings();
    try {
        try {
            if (argc <= 1) {
                print_Usage(__LINE__, nullptr);
                end_run(0);
            }
            answer_help_or_version(argc, argv);
            orv_get_params(argc, argv);
            ORV_TRACE("main begin");
            // Kept to the end of the process, which releases it with the map.
            static table_run run;
            run.emplace<std::monostate>();
            table_action* const table = start_table_action(run);
            ORV_STEP(orv_load_file_map);
            run_action(table);
            if (err_WARNING_flag) {
                ORV_TRACE("main return NOK");
                end_run(1);
            }
            ORV_TRACE("main return OK");
            end_run(0);
        } catch (const std::bad_alloc&) {
            release_emergency_memory();
            report_alloc_failure();
        }
    } catch (const run_end& end) {
        int status = end.status;
        // Nothing the run put out may rest on a map that changed or lost
        // pages.
        if (status != 2 && (map_input_changed() || !map_text_checked())) {
            try {
                orv_check_map_text_unchanged();
            } catch (const run_end& changed) {
                status = changed.status;
            }
        }
        status = out_finish(status);
        // A run that fails after its map is in place takes the map back.
        if (status == 2)
            remove_durable_files();
        forget_property_files();
        keep_durable_files();
        return status;
    }
    return 2;
}
