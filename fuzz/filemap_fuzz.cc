// The File_Map reader on any bytes, then the listings, the erase and the
// writer on what it accepted; the written map must read back as the entries
// that were written.
#include <unistd.h>

#include <array>

#include "filemap.h"
#include "filemap_reader.h"
#include "fuzz_support.h"
#include "name_split.h"
#include "options.h"
#include "select.h"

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

using fields = fuzz_fields;

// The reader's rules once more, written plainly, line by line: what the map
// must give. `fatal` when a line ends the run.
struct model {
    std::vector<fields> entries;
    bool warned = false;
    bool fatal = false;
};

std::vector<std::string> model_dataset_parts(const std::string& name)
{
    std::vector<std::string> parts(1);
    bool in_variable = false;
    for (char c : name) {
        bool ends_variable = c == '.' && in_variable;
        if (c == '&')
            in_variable = true;
        else if (c == '.' || c == '(' || c == ')')
            in_variable = false;
        if ((c == '.' && !ends_variable) || c == '(' || c == ')')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::vector<std::string> model_path_parts(const std::string& name)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : name + "/") {
        if (c != '/') {
            part += c;
        } else if (!part.empty()) {
            if (parts.size() < max_name_parts)
                parts.push_back(part);
            part.clear();
        }
    }
    return parts;
}

model read_model(std::string_view map)
{
    model m;
    while (!map.empty()) {
        auto nl = map.find('\n');
        std::string_view raw = map.substr(0, nl == std::string_view::npos ? map.size() : nl + 1);
        map.remove_prefix(raw.size());
        if (raw[0] == '\n' || raw[0] == '\r' || raw[0] == '#')
            continue;
        std::string text(raw.substr(0, raw.find_first_of(std::string_view("\n\0", 2))));
        fields f;
        std::size_t at = 0;
        bool whole = true;
        for (int i = 0; i < FIELD_COUNT && whole; ++i) {
            auto semi = text.find(';', at);
            if (semi == std::string::npos) {
                whole = false;
                break;
            }
            f[i] = text.substr(at, semi - at);
            if (f[i].size() > field_limit[i] ||
                (i == FIELD_DATASET && model_dataset_parts(f[i]).size() > max_name_parts)) {
                m.fatal = true;
                return m;
            }
            at = semi + 1;
        }
        if (whole)
            m.entries.push_back(f);
        else
            m.warned = true;
    }
    return m;
}

void check_splits(filemap_entry& entry)
{
    std::string dataset(entry.as_read(FIELD_DATASET));
    std::string pathname(entry.as_read(FIELD_PATHNAME));
    if (entry.dataset_field() != model_dataset_parts(dataset))
        fuzz_fail("dataset split differs");
    if (entry.pathname_field() != model_path_parts(pathname))
        fuzz_fail("pathname split differs");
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
    const model expect = read_model(map);
    const int load = fuzz_step([&] { orv_load_file_map_from(map); });
    if ((load == 2) != expect.fatal || (load != -1 && load != 2))
        fuzz_fail("reader ended otherwise than its rules say");
    if (expect.fatal)
        return 0;  // nothing more to do with this map
    if (static_cast<bool>(err_WARNING_flag) != expect.warned || filemap_list.size() != expect.entries.size())
        fuzz_fail("reader took other lines than its rules say");
    for (std::size_t i = 0; i < filemap_list.size(); ++i) {
        if (fuzz_fields_of(filemap_list[i]) != expect.entries[i])
            fuzz_fail("reader took other fields than its rules say");
    }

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

    fuzz_check_written_map(out);
    return 0;
}
