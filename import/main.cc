// trel-import KIND [options] [FILE...]: the mainframe's own files (the
// catalog listing, the catalog utility's DEFINE commands, a name list, a
// CSV file, the batch CSD utility's input or LIST output, DFHFCT macro
// source) turned into the File_Map, GDG, record descriptor, CEDA or FCT
// table that trel reads. The run reads every input, writes the kind once,
// last, and ends with 0 (all written), 1 (something left out) or 2.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "console.h"
#include "durable_file.h"
#include "durable_removal.h"
#include "import.h"
#include "template.h"
#include "write_all.h"

namespace {

struct run_options {
    import_options import;
    bool has_form = false;
    input_form form = input_form::listing;
    std::string macro = "DFHFCT";
    bool has_macro = false;
    std::string output;
    bool verbose = false;
    std::vector<std::string> files;
};

[[noreturn]] void usage_error(const std::string& text)
{
    import_warn(text);
    std::fputs(import_text(143), stderr);
    throw run_end{2};
}

const char* const form_names[] = {"listing", "deck", "names", "csv", "csd", "fct"};
const char* const kind_names[] = {"map", "gdg", "rec", "ceda", "fct"};

bool kind_takes(import_kind kind, input_form form)
{
    switch (kind) {
    case import_kind::map:
        return form == input_form::listing || form == input_form::deck || form == input_form::names ||
               form == input_form::csv;
    case import_kind::gdg:
    case import_kind::rec:
        return form == input_form::listing || form == input_form::deck;
    case import_kind::ceda:
    case import_kind::fct:
        return form == input_form::csd || form == input_form::fct;
    }
    return false;
}

void print_out(const std::string& text)
{
    if (int err = write_all(1, text.data(), text.size()))
        import_fail(import_format(127, "standard output", std::strerror(err)));
}

run_options parse_args(int argc, char** argv)
{
    run_options o;
    bool have_kind = false, options_end = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!options_end && a.size() > 1 && a[0] == '-') {
            if (a == "--") {
                options_end = true;
                continue;
            }
            if (a == "--help") {
                print_out(import_text(144));
                throw run_end{0};
            }
            if (a == "--version") {
                print_out(import_format(145, TREL_VERSION));
                throw run_end{0};
            }
            if (a == "-v") {
                o.verbose = true;
                continue;
            }
            std::string name = a, value;
            bool inline_value = false;
            if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
                name = a.substr(0, a.find('='));
                value = a.substr(a.find('=') + 1);
                inline_value = true;
            } else if (a.rfind("-o", 0) == 0 && a.size() > 2) {
                name = "-o";
                value = a.substr(2);
                inline_value = true;
            }
            if (name != "--from" && name != "--path" && name != "--catalog" && name != "--macro" && name != "-o")
                usage_error(import_format(133, a.c_str()));
            if (!inline_value) {
                if (i + 1 >= argc)
                    usage_error(import_format(134, name.c_str()));
                value = argv[++i];
            }
            if (name == "--from") {
                bool known = false;
                for (int f = 0; f < 6; ++f) {
                    if (value == form_names[f]) {
                        o.form = static_cast<input_form>(f);
                        known = true;
                    }
                }
                if (!known)
                    usage_error(import_format(131, value.c_str()));
                o.has_form = true;
            } else if (name == "--path") {
                // The path stands in a map field, which ends at ';'.
                if (value.find_first_of(";\n\r") != std::string::npos)
                    usage_error(import_format(138, value.c_str()));
                o.import.path_template = value;
            } else if (name == "--catalog") {
                if (value.size() > 10 || value.find_first_of(";\n\r") != std::string::npos)
                    usage_error(import_format(132, value.c_str()));
                o.import.has_catalog = true;
                o.import.catalog = value;
            } else if (name == "--macro") {
                if (value.empty() || value.find_first_of(" ,=\t") != std::string::npos)
                    usage_error(import_format(137, value.c_str()));
                o.macro = value;
                o.has_macro = true;
            } else {
                o.output = value;
            }
            continue;
        }
        if (!have_kind) {
            bool known = false;
            for (int k = 0; k < 5; ++k) {
                if (a == kind_names[k]) {
                    o.import.kind = static_cast<import_kind>(k);
                    known = true;
                }
            }
            if (!known)
                usage_error(import_format(130, a.c_str()));
            have_kind = true;
            continue;
        }
        o.files.push_back(a);
    }
    if (!have_kind)
        usage_error(import_text(135));
    if (o.has_macro && !o.has_form)
        o.form = input_form::fct, o.has_form = true;
    return o;
}

// The whole input: a file, or standard input for none or "-".
void read_input(const std::string& name, import_input& in)
{
    const bool standard = name == "-";
    in.name = standard ? "standard input" : name;
    int fd = standard ? 0 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        import_fail(import_format(124, in.name.c_str(), std::strerror(errno)));
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        // A listing of 100 MB is read in the time its copy would take
        // otherwise; the mapping stays until the run ends.
        const auto size = static_cast<std::size_t>(st.st_size);
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p != MAP_FAILED) {
            in.text = std::string_view(static_cast<const char*>(p), size);
            if (!standard)
                ::close(fd);
            return;
        }
    }
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            import_fail(import_format(124, in.name.c_str(), std::strerror(errno)));
        if (n == 0)
            break;
        in.storage.append(buf, static_cast<std::size_t>(n));
    }
    in.text = in.storage;
    if (!standard)
        ::close(fd);
}

void write_output(const std::string& name, const std::string& text)
{
    durable_file file;
    file.open(name);
    file.write(text);
    if (durable_failure f = file.commit()) {
        if (f.err == EEXIST)
            import_fail(import_format(128, name.c_str()));
        const std::string why = std::string(f.label) + ": " + std::strerror(f.err);
        import_fail(import_format(127, name.c_str(), why.c_str()));
    }
}

int run(int argc, char** argv)
{
    run_options o = parse_args(argc, argv);
    struct stat st;
    if (!o.output.empty() && ::lstat(o.output.c_str(), &st) == 0)
        import_fail(import_format(128, o.output.c_str()));
    if (o.files.empty())
        o.files.push_back("-");
    // The inputs stay until the end: the messages name them.
    std::vector<import_input> inputs(o.files.size());
    import_result result;
    for (std::size_t i = 0; i < o.files.size(); ++i) {
        import_input& in = inputs[i];
        read_input(o.files[i], in);
        input_form form = o.form;
        if (!o.has_form && !detect_form(in.text, form)) {
            if (in.text.find_first_not_of(" \t\r\n") == std::string::npos)
                continue;  // an empty input defines nothing
            import_fail(import_format(123, in.name.c_str()));
        }
        if (!kind_takes(o.import.kind, form))
            import_fail(import_format(129, in.name.c_str(), form_names[static_cast<int>(form)],
                                      kind_names[static_cast<int>(o.import.kind)]));
        read_form(form, in, result, o.macro);
    }
    import_counts counts;
    std::string text = write_kind(o.import, result, counts);
    if (o.output.empty())
        print_out(text);
    else
        write_output(o.output, text);
    if (o.verbose) {
        std::string summary;
        if (o.import.kind == import_kind::ceda || o.import.kind == import_kind::fct)
            summary = import_format(141, counts.files, import_left_out());
        else
            summary = import_format(140, counts.datasets, counts.gdg_bases, import_left_out());
        if (result.skipped > 0)
            summary += import_format(142, result.skipped);
        std::fputs(summary.c_str(), stderr);
    }
    return import_left_out() > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    refresh_case_mappings();
    remove_durable_files_on_signals();
    int status;
    try {
        status = run(argc, argv);
    } catch (const run_end& end) {
        status = end.status;
    } catch (const std::bad_alloc&) {
        import_warn(import_text(111));
        status = 2;
    }
    if (status != 2)
        keep_durable_files();
    else
        remove_durable_files();
    return status;
}
