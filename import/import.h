// trel-import: what the readers of the mainframe's files hand to the kinds
// that write trel's tables, and the run's diagnostics.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One input as read: its name for messages and its whole text, which is a
// regular file's mapping or else `storage`.
struct import_input {
    std::string name;
    std::string_view text;
    std::string storage;
};

// Where a definition stands, for the messages that name it.
struct import_pos {
    const import_input* input = nullptr;
    int line = 0;
};

enum class dataset_kind : std::uint8_t {
    nonvsam,   // FS
    cluster,   // VS
    path,      // VS: a CSD file may name it as its dataset
    gdg_base,  // FS with the GDG number its limit
    library,   // FS in the catalog __LIB
};

// A CSV row's own fields, each used where the row gives it (not empty).
struct csv_fields {
    std::string catalog, type, mapped_path, gdg, recproperty;
};

// One dataset that an input defines.
struct dataset_def {
    std::string name;
    dataset_kind kind = dataset_kind::nonvsam;
    import_pos pos;
    long limit = -1;         // a GDG base's LIMIT
    long avg = -1, max = -1;  // a cluster's record size, where known
    std::string data_component;  // the listing's cluster names its DATA component
    std::string catalog;         // as the input gives it, possibly empty
    std::unique_ptr<csv_fields> own;  // a CSV row's
};

// One file of the transaction system and its dataset.
struct file_def {
    std::string file;
    std::string dsname;
    import_pos pos;
    bool remote = false;
};

// What the inputs defined, in their order.
struct import_result {
    std::vector<dataset_def> datasets;
    std::vector<file_def> files;
    // A listing's DATA components: name and record size.
    struct component {
        std::string name;
        long avg = -1, max = -1;
    };
    std::vector<component> components;
    long skipped = 0;  // temporary and symbolic names of a name list
};

enum class input_form { listing, deck, names, csv, csd, fct };

// Readers: each takes one input whole and adds what it defines. A fault
// that keeps the input from being read ends the run (import_fail).
void read_listing(const import_input& in, import_result& out);
void read_deck(const import_input& in, import_result& out);
void read_names(const import_input& in, import_result& out);
void read_csv(const import_input& in, import_result& out);
void read_csd(const import_input& in, import_result& out);
// `macro` is the macro name whose TYPE=FILE and TYPE=REMOTE define files.
void read_fct(const import_input& in, import_result& out, std::string_view macro);
// The reader of the form; `macro` is read_fct's.
void read_form(input_form form, const import_input& in, import_result& out, std::string_view macro);

// The form of an input from its content, or false when none fits.
bool detect_form(std::string_view text, input_form& form);

// Messages of trel-import's own set, each with its default text.
const char* import_text(int number);
// "trel-import: " and the formatted message on standard error.
void import_warn(const std::string& text);
// The left-out warnings given so far.
long import_left_out();
void import_left(const std::string& text);
[[noreturn]] void import_fail(const std::string& text);
std::string import_format(int number, ...);

// Lines of a text: [begin, end) without its line end, and the next start.
inline std::string_view line_at(std::string_view text, std::size_t& at)
{
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos)
        end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

// A dataset name as the catalog holds one: at most 44 characters,
// qualifiers of 1 to 8 letters, digits, national characters and hyphens,
// none beginning with a digit or hyphen.
bool is_dataset_name(std::string_view name);
// BASE.GnnnnVnn: the base, else empty.
std::string_view generation_base(std::string_view name);
std::string upper(std::string_view text);

enum class import_kind { map, gdg, rec, ceda, fct };

struct import_options {
    import_kind kind = import_kind::map;
    std::string path_template = "/data/%{d*}";
    bool has_catalog = false;
    std::string catalog;
};

// What the run wrote, for the summary line.
struct import_counts {
    long datasets = 0;
    long gdg_bases = 0;
    long files = 0;
};

// The kind's text from what the inputs defined; what it cannot hold is left
// out with a warning.
std::string write_kind(const import_options& options, import_result& result, import_counts& counts);
