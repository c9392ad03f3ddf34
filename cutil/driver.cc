// The run: its options, the map loaded, the chosen action's steps in
// order, the exit status, and the clean-up when a signal ends it.
#include "driver.h"

#include <clocale>
#include <csignal>
#include <cstring>
#include <new>

#include "change.h"
#include "console.h"
#include "durable_removal.h"
#include "filecheck.h"
#include "filemap.h"
#include "filemap_reader.h"
#include "filemap_writer.h"
#include "gdg.h"
#include "help.h"
#include "map_text.h"
#include "options.h"
#include "parallel.h"
#include "property_files.h"
#include "recprop.h"
#include "select.h"
#include "table_action.h"
#include "vsam.h"

namespace {

// Runs one step of the action, traced as main's call of it.
template <class F>
void main_step(const char* name, F&& step)
{
    ORV_TRACE("main calling %s", name);
    step();
    ORV_TRACE("main after calling %s", name);
}

#define ORV_STEP(step, ...) main_step(#step, [&] { step(__VA_ARGS__); })

// The steps of a table-driven action up to its change report: the table
// read, the entries it names listed (-p), the update with its files.
template <class Row>
void run_table_steps(const table_action<Row>& action)
{
    // Kept to the end of the process, which releases it with the map.
    static loaded_table<Row> table;
    main_step(action.load_step, [&] { load_table(action, table); });
    if (kvar_search_option)
        main_step(action.compare_step, [&] { compare_table(action, table); });
    main_step(action.update_step, [&] { update_from_table(action, table); });
}

// Every action runs in four stages: load (the map, read before this, and
// the action's table), work (each step's computation, in pieces, printing
// nothing), report (the step prints what its work found, in order, on this
// thread, and a table update writes its files), and write (the output map,
// last, by the one writer). The steps each work and then report in the
// order the options give them.
void run_action()
{
    const int action = kvar_command_option;
    ORV_TRACE("main action %s", action_name(action));
    switch (action) {
    case ACTION_FILE_CHECK: {
        file_check check;
        ORV_STEP(orv_create_pathnames, check);
        if (h_file_check_print_dirs)
            ORV_STEP(orv_file_check_print_dirs, check, nullptr, &check.hroot, LIST_DIRECTORIES);
        if (h_file_check_print_files)
            ORV_STEP(orv_file_check_print_dirs, check, nullptr, &check.hroot, LIST_FILES);
        break;
    }
    case ACTION_FILTER:
        if (kvar_search_option)
            ORV_STEP(orv_search_filemap);
        if (kvar_delete_option)
            ORV_STEP(orv_delete_filemap_entry);
        else
            ORV_STEP(orv_update_filemap);
        break;
    case ACTION_VSAM:
        run_table_steps(fct_table_action);
        break;
    case ACTION_VSAM_CEDA:
        run_table_steps(ceda_table_action);
        break;
    case ACTION_GDG:
        run_table_steps(gdg_table_action);
        break;
    case ACTION_RECORD_PROPERTY:
        run_table_steps(rec_table_action);
        break;
    }
    // The actions that change the map report the change and write it last.
    if (action != ACTION_FILE_CHECK) {
        if (kvar_print_option)
            ORV_STEP(orv_print_changes);
        if (action == ACTION_FILTER && kvar_print_dataset_gdg_option)
            ORV_STEP(orv_print_dataset_gdg);
        if (!h_fileoutput.empty())
            ORV_STEP(orv_write_file_map);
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
                print_Usage(__LINE__, nullptr, hprint_help != 0);
                end_run(0);
            }
            answer_help_or_version(argc, argv);
            orv_get_params(argc, argv);
            ORV_TRACE("main begin");
            ORV_STEP(orv_load_file_map);
            run_action();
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
