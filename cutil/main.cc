#include <csignal>
#include <new>

#include "console.h"
#include "filemap.h"
#include "options.h"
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

void start_early_work()
{
    switch (kvar_command_option) {
    case ACTION_FILTER:
        if (orv_change_can_follow_reading())
            load_companion = orv_change_while_reading;
        break;
    case ACTION_VSAM:
        orv_read_vsamfile_early();
        break;
    case ACTION_VSAM_CEDA:
        orv_read_vsamcedafile_early();
        break;
    case ACTION_GDG:
        orv_read_gdgfile_early();
        break;
    case ACTION_RECORD_PROPERTY:
        orv_read_recdescriptor_file_early();
        break;
    }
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

int trel_main(int argc, char** argv)
{
    reserve_emergency_memory();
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
            // Without a trace to keep in order, the tree is built, or the
            // table read and indexed, while the map is read.
            if (orv_debugfd == nullptr)
                start_early_work();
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
        stop_background();
        out_flush();
        return end.status;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    return trel_main(argc, argv);
}
