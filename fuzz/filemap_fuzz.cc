// The File_Map reader on any bytes, then the listings, the erase and the
// writer on what it accepted; the written map must read back as the entries
// that were written.
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>

#include "filemap.h"
#include "fuzz_support.h"
#include "options.h"
#include "steps.h"

namespace {

// The selections that the listings and the erase run with; the input's byte
// sum picks one, so an input always replays with the same.
const std::vector<std::vector<std::string>> selections = {
    {},
    {"-t", "FS"},
    {"-t", "VS"},
    {"-t", "GDG"},
    {"-t", "LIB"},
    {"-d", "A"},
    {"-c", "CAT", "-f", "/"},
    {"-g", "0"},
    {"-t", "GDG", "-g", "12"},
};

using fields = std::array<std::string, FIELD_COUNT>;

fields fields_of(const filemap_entry& entry)
{
    fields f;
    for (int i = 0; i < FIELD_COUNT; ++i)
        f[i] = std::string(entry.get(i));
    return f;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void check_splits(filemap_entry& entry)
{
    const auto& parts = entry.dataset_field();
    if (parts.empty() || parts.size() > max_name_parts)
        fuzz_fail("dataset split out of bounds");
    for (const auto& component : entry.pathname_field()) {
        if (component.empty() || component.find('/') != std::string::npos)
            fuzz_fail("bad pathname component");
    }
    if (entry.pathname_field().size() > max_name_parts)
        fuzz_fail("too many pathname components");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string out = fuzz_dir() + "/out.map";
    std::string_view map(reinterpret_cast<const char*>(data), size);
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += data[i];

    std::vector<std::string> args = {"-i", "fuzz.map", "-p", "-n", "-o", out};
    const auto& selection = selections[sum % selections.size()];
    args.insert(args.end(), selection.begin(), selection.end());
    fuzz_reset_run();
    if (fuzz_step([&] { fuzz_get_params(args); }) != -1)
        fuzz_fail("command line refused");
    if (fuzz_step([&] { orv_load_file_map_from(map); }) != -1)
        return 0;  // a fatal line: nothing more to do with this map

    fuzz_step(orv_search_filemap);
    fuzz_step(orv_print_dataset_gdg);
    fuzz_step(orv_delete_filemap_entry);
    // A replaced field takes the writer's other way of writing a line.
    for (std::size_t i = 0; i < filemap_list.size(); ++i) {
        check_splits(filemap_list[i]);
        if (i % 3 == 1) {
            filemap_list[i].set(FIELD_CATALOG, "NEWCAT");
            filemap_list[i].changed = 1;
        }
    }
    fuzz_step(orv_print_changes);

    std::vector<fields> written;
    std::string expected;
    for (const auto& entry : filemap_list) {
        if (entry.deleted)
            continue;
        written.push_back(fields_of(entry));
        for (const auto& f : written.back())
            expected += f + ";";
        expected += "\n";
    }
    if (fuzz_step(orv_write_file_map) != -1)
        fuzz_fail("writing the output map failed");
    if (slurp(out) != expected)
        fuzz_fail("output map differs from the entries");

    h_fileinput = out;
    err_WARNING_flag = 0;
    if (fuzz_step(orv_load_file_map) != -1 || err_WARNING_flag)
        fuzz_fail("output map does not read back");
    if (filemap_list.size() != written.size())
        fuzz_fail("output map reads back with other entries");
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (fields_of(filemap_list[i]) != written[i])
            fuzz_fail("output map reads back with other fields");
    }
    unlink(out.c_str());
    return 0;
}
