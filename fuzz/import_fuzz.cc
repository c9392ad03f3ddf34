// trel-import's readers on any bytes, the first choosing the form, then
// every kind written from what they read: each line of each output must be
// one that trel reads as what it says, and no reader or writer may fail in
// any other way than with a message.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "import.h"

namespace {

[[noreturn]] void broken(const char* what, const std::string& line)
{
    std::fprintf(stderr, "import fuzz: %s: %s\n", what, line.c_str());
    std::abort();
}

bool all_digits(std::string_view s)
{
    if (s.empty())
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Each map line: six fields, a dataset name, fields within the map's widths.
void check_map(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::string line(line_at(text, at));
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t semi; (semi = line.find(';', start)) != std::string::npos; start = semi + 1)
            fields.push_back(line.substr(start, semi - start));
        if (fields.size() != 6 || start != line.size())
            broken("map line", line);
        if (!is_dataset_name(fields[0]) || fields[1].size() > 10 || fields[2].size() > 3 || fields[3].size() > 1024 ||
            fields[5].size() > 4)
            broken("map field", line);
    }
}

// "NAME N" with N below 100, or "NAME F|V N".
void check_table(const std::string& text, bool gdg)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::string line(line_at(text, at));
        std::size_t blank = line.find(' ');
        if (blank == std::string::npos || !is_dataset_name(line.substr(0, blank)))
            broken("table name", line);
        std::string rest = line.substr(blank + 1);
        if (gdg) {
            if (!all_digits(rest) || std::atoi(rest.c_str()) > 99)
                broken("gdg number", line);
        } else if (rest.size() < 3 || (rest[0] != 'F' && rest[0] != 'V') || rest[1] != ' ' ||
                   !all_digits(rest.substr(2))) {
            broken("record line", line);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    fuzz_reset_run();
    const int form = data[0] % 6;
    import_input in{"fuzz", std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), {}};
    for (int kind = 0; kind < 5; ++kind) {
        import_result result;
        std::string out;
        int status = fuzz_step([&] {
            read_form(static_cast<input_form>(form), in, result, "DFHFCT");
            import_options options;
            options.kind = static_cast<import_kind>(kind);
            options.has_catalog = true;  // a long catalog of the input would end the run
            options.catalog = "CAT";
            import_counts counts;
            out = write_kind(options, result, counts);
        });
        if (status != -1 && status != 2)
            broken("status", std::to_string(status));
        if (status == 2)
            return 0;
        if (kind == 0)
            check_map(out);
        else if (kind == 1 || kind == 2)
            check_table(out, kind == 1);
    }
    return 0;
}
