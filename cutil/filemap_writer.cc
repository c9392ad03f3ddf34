// The File_Map writer: the entries that are not erased, in list order, to
// an output map that takes its name only whole and on the disk.
#include "filemap_writer.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "console.h"
#include "durable_file.h"
#include "filemap.h"
#include "map_text.h"
#include "options.h"
#include "property_files.h"

namespace {

void refuse_the_input_name()
{
    if (h_fileinput == h_fileoutput) {
        orv_report(152);
        print_Usage(__LINE__, nullptr, hprint_help != 0);
        end_run(2);
    }
}

// A failure ends the run, but a map that changed meanwhile is what the run
// reports first.
void end_on(const durable_failure& failure)
{
    if (!failure)
        return;
    // Linking into place never replaces a file that appeared meanwhile.
    if (failure.err == EEXIST && std::strcmp(failure.label, "link()") == 0) {
        orv_report(154);
        print_Usage(__LINE__, nullptr, hprint_help != 0);
        end_run(2);
    }
    orv_check_map_unchanged();
    orv_abort_sys(failure.label, failure.err, 153, h_fileoutput.c_str(), failure.err);
}

// Entries whose text is followed by its newline where it stands (a line of
// the loaded map with nothing behind the sixth ";", or a changed line that
// was given its line end) go out in runs straight from there.
void write_entries(durable_file& out)
{
    std::string_view run;
    for (const filemap_entry& entry : filemap_list) {
        if (entry.deleted)
            continue;
        const std::string_view text = entry.fields_text();
        if (entry.line_end_follows(text)) {
            if (!run.empty() && run.data() + run.size() == text.data()) {
                run = std::string_view(run.data(), run.size() + text.size() + 1);
                continue;
            }
            out.write(run);
            run = std::string_view(text.data(), text.size() + 1);
            continue;
        }
        out.write(run);
        run = {};
        out.write(text);
        out.write("\n");
    }
    out.write(run);
}

}  // namespace

void orv_write_file_map()
{
    ORV_TRACE("orv_write_file_map begin, file %s", h_fileoutput.c_str());
    refuse_the_input_name();
    durable_file file;
    file.open(h_fileoutput);
    // Reports that cannot be written fail the run before the map is
    // written (a failure to open it waits for the sync).
    out_flush();
    write_entries(file);
    // And before the map has its name.
    out_flush();
    end_on(file.sync());
    orv_check_map_text_unchanged();
    // The map names the property files: they take their names first.
    orv_place_property_files();
    end_on(file.link());
    ORV_TRACE("orv_write_file_map return OK");
}
