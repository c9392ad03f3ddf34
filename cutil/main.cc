#include <signal.h>

#include <clocale>
#include <csignal>
#include <new>

#include "change.h"
#include "console.h"
#include "filecheck.h"
#include "filemap.h"
#include "filemap_reader.h"
#include "filemap_writer.h"
#include "options.h"
#include "select.h"
#include "steps.h"

namespace {

#define ORV_STEP(step, ...)                             \
    do {                                                \
        ORV_TRACE("main calling %s", #step);            \
        step(__VA_ARGS__);                              \
        ORV_TRACE("main after calling %s", #step);      \
    } while (0)

// Update steps shared by the table-driven actions: -P, then -o.
void report_and_write()
{
    if (kvar_print_option)
        ORV_STEP(orv_print_changes);
    if (!h_fileoutput.empty())
        ORV_STEP(orv_write_file_map);
}

// The table of a table-driven action, read beside the map. Under a trace
// the action reads it in its own step, so that the trace keeps its order.
const table_reading* table_beside_map()
{
    if (orv_debugfd != nullptr)
        return nullptr;
    switch (kvar_command_option) {
    case ACTION_VSAM:
    case ACTION_VSAM_CEDA:
        return &vsam_table_reading;
    case ACTION_GDG:
        return &gdg_table_reading;
    case ACTION_RECORD_PROPERTY:
        return &rec_table_reading;
    }
    return nullptr;
}

void run_action()
{
    const int action = kvar_command_option;
    ORV_TRACE("main action %s", action_name(action));
    switch (action) {
    case ACTION_VSAM:
    case ACTION_VSAM_CEDA:
        if (action == ACTION_VSAM)
            ORV_STEP(orv_load_vsamfile);
        else
            ORV_STEP(orv_load_vsamcedafile);
        if (kvar_search_option)
            ORV_STEP(orv_compare_filemap_and_vsam);
        ORV_STEP(orv_update_filemap_for_vsam);
        report_and_write();
        break;
    case ACTION_GDG:
        ORV_STEP(orv_load_gdgfile);
        if (kvar_search_option)
            ORV_STEP(orv_compare_filemap_and_gdg);
        ORV_STEP(orv_update_filemap_for_gdg);
        report_and_write();
        break;
    case ACTION_RECORD_PROPERTY:
        ORV_STEP(orv_load_recdescriptor_file);
        if (kvar_search_option)
            ORV_STEP(orv_compare_filemap_and_rec);
        ORV_STEP(orv_update_filemap_recordproperty);
        report_and_write();
        break;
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
    case ACTION_FILE_CHECK:
        ORV_STEP(orv_create_pathnames);
        if (h_file_check_print_dirs)
            ORV_STEP(orv_file_check_print_dirs, nullptr, &hroot, 2);
        if (h_file_check_print_files)
            ORV_STEP(orv_file_check_print_dirs, nullptr, &hroot, 1);
        break;
    }
    ORV_TRACE("end main action %s", action_name(action));
}

// A run ended by one of these signals first removes what the map writer has
// made, then ends by the signal as it would have, so that the caller sees
// the signal and no file stands under the output name.
const int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

extern "C" void end_by_signal(int sig)
{
    orv_remove_output_map_files();
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void clean_up_on_signals()
{
    struct sigaction action = {};
    action.sa_handler = end_by_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int sig : cleanup_signals)
        sigaddset(&action.sa_mask, sig);
    for (int sig : cleanup_signals) {
        // A signal ignored when the run started (nohup, a background job)
        // stays ignored.
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(sig, &action, nullptr);
    }
}

int trel_main(int argc, char** argv)
{
    clean_up_on_signals();
    reserve_emergency_memory();
    // Case conversion follows the environment's locale from the start, not
    // only once a first message has opened the catalog.
    std::setlocale(LC_CTYPE, "");
    // A write beyond the file-size limit then fails with EFBIG and is reported
    // like any other failed write, instead of killing the run.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        try {
            if (argc <= 1) {
                print_Usage(__LINE__, nullptr);
                end_run(0);
            }
            orv_get_params(argc, argv);
            ORV_TRACE("main begin");
            ORV_STEP(orv_load_file_map, table_beside_map());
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
        // Nothing the run put out may rest on a map that lost pages.
        if (status != 2 && map_input_changed()) {
            try {
                orv_check_map_unchanged();
            } catch (const run_end& changed) {
                status = changed.status;
            }
        }
        status = out_finish(status);
        // A run that fails after its map is in place takes the map back.
        if (status == 2)
            orv_remove_output_map_files();
        orv_keep_output_map();
        return status;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    return trel_main(argc, argv);
}
