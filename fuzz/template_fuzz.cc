// The -D and -F templates on any values and names. The input's lines are a
// -D value, a -F value, a dataset name and a path name; the byte sum picks
// whether -D, -F or both are given, and whether a second entry follows. The
// passes and the text functions are run on their own too; the change step
// runs on the map of those entries, whose result must fit the map and read
// back as written.
#include <unistd.h>

#include <cctype>

#include "change.h"
#include "filemap_reader.h"
#include "fuzz_support.h"
#include "name_split.h"
#include "options.h"
#include "template.h"

namespace {

// Counts the "%s" marks in a format, moving two characters on after each, so "a%sb%s" gives 2.
std::size_t placeholders(const std::string& format)
{
    std::size_t n = 0;
    for (std::size_t at = 0; (at = format.find("%s", at)) != std::string::npos; at += 2)
        ++n;
    return n;
}

// Runs both passes over one value and holds their results against each other: the reference table
// says how many names the format must take. A value refused with status 2 is a valid outcome and
// leaves nothing to compare.
void check_passes(const std::string& value, change_option option)
{
    field_references refs;
    std::string format;
    // Both passes share one step, so an error in either gives the one status judged below; -1
    // stands for a step that ran to its end.
    const int status = fuzz_step([&] {
        refs = parse_field_references(value, option);
        format = build_format_string(value, option);
    });
    if (status == 2)
        return;
    if (status != -1)
        fuzz_fail("a template pass ended otherwise than with an error");
    // Checked before the loop below, which indexes the table by this count.
    if (refs.count < 0 || refs.count > max_field_references)
        fuzz_fail("more references than the table holds");
    for (int i = 0; i < refs.count; ++i) {
        const field_reference& r = refs.tmp[i];
        if (r.field_num < 0 || r.field_num >= max_name_parts || std::string_view("DdFf").find(r.change_field) ==
                                                                     std::string_view::npos)
            fuzz_fail("a reference outside the fields");
    }
    // A whole-name form is a flag outside the counted table, so the flags are summed here to take
    // part in the total of "%s" marks.
    int forms = 0;
    for (bool set : refs.whole_name)
        forms += set;
    if (option == OPTION_D && forms != 0)
        fuzz_fail("a whole-name form in a -D value");
    if (forms > 1 || (forms == 1 && refs.count != 0))
        fuzz_fail("a whole-name form beside another reference");
    // Each reference or form must leave exactly one "%s", and the format may not outgrow the value
    // it was built from.
    if (placeholders(format) != static_cast<std::size_t>(refs.count + forms) || format.size() > value.size())
        fuzz_fail("the format does not fit the references");
    if (value.find('%') == std::string::npos && format != value)
        fuzz_fail("a value without references is not its own format");
}

// change_case_lower's rule once more: a $-run up to its "}", "." or "/" keeps
// its case.
std::string lowered(const std::string& text)
{
    // For example "A$Bc}D" becomes "a$Bc}d". A second "$" inside a run changes nothing, and a run
    // without an end mark spares the rest of the text.
    std::string out = text;
    bool spared = false;
    for (char& c : out) {
        if (spared) {
            if (c == '}' || c == '.' || c == '/')
                spared = false;
        } else if (c == '$') {
            spared = true;
        } else {
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values other than EOF.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

std::string folded(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void check_text_functions(const std::string& text)
{
    std::string upper = text;
    // The function must convert in place and return its own argument, hence the address
    // comparison. The size is settled here before the loop indexes both strings.
    if (&change_case_upper(upper) != &upper || upper.size() != text.size())
        fuzz_fail("change_case_upper gave another text");
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (upper[i] != static_cast<char>(std::toupper(static_cast<unsigned char>(text[i]))))
            fuzz_fail("change_case_upper left a character unconverted");
    }
    std::string lower = text;
    if (&change_case_lower(lower) != &lower || lower != lowered(text))
        fuzz_fail("change_case_lower converted otherwise than its rule");

    // Each "&" may lengthen the result by at most two characters: a text of 5 with one "&" may
    // give up to 7.
    std::size_t variables = 0;
    for (char c : text)
        variables += c == '&';
    const std::string kept = cnv_variable_in_dataset(text);
    const std::string low = cnv_variable_in_dataset_for_lowercase_field(text);
    if (kept.size() > text.size() + 2 * variables || low.size() != kept.size() || folded(low) != folded(kept))
        fuzz_fail("the variable forms differ in more than case");
    // Only a text with neither "&" nor "." must come back as it was; one with a dot is held just
    // to the looser check above.
    if (variables == 0 && text.find('.') == std::string::npos && (kept != text || low != folded(text)))
        fuzz_fail("a text without variables changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> lines = fuzz_lines(data, size);
    // Pads short input with empty lines and drops extra ones, so the four references below always
    // have an element to name.
    lines.resize(4);
    // The values reach the program as C strings.
    for (auto& line : lines)
        line = line.substr(0, line.find('\0'));
    const std::string& value_D = lines[0];
    const std::string& value_F = lines[1];
    const std::string& dataset = lines[2];
    const std::string& pathname = lines[3];
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum += data[i];
    // Remainder 0 gives both options, 1 only -F and 2 only -D, so at least one is present. A sum
    // of 7 gives -F alone, and being odd, a second entry.
    const bool give_D = sum % 3 != 1;
    const bool give_F = sum % 3 != 2;
    const bool second_entry = sum % 2 == 1;

    // The case tables as the change step takes them.
    refresh_case_mappings();
    // Both values are tried whichever options the sum picked.
    check_passes(value_D, OPTION_D);
    check_passes(value_F, OPTION_F);
    for (const auto& line : lines)
        check_text_functions(line);
    for (const auto& qualifier : split_dataset_name(dataset))
        check_text_functions(qualifier);

    const std::string out = fuzz_dir() + "/out.map";
    // Run state is global and one process may take many inputs, so the directory and the state are
    // reset before the options are read.
    fuzz_clear_dir();
    fuzz_reset_run();
    std::vector<std::string> args = {"-i", "fuzz.map", "-o", out};
    if (give_D)
        args.insert(args.end(), {"-D", value_D});
    if (give_F)
        args.insert(args.end(), {"-F", value_F});
    if (fuzz_step([&] { fuzz_get_params(args); }) != -1)
        fuzz_fail("command line refused");
    std::vector<fuzz_fields> entries = {{dataset, "CAT", "FS", pathname, "", "0"}};
    if (second_entry)
        entries.push_back({dataset + ".X", "CAT2", "FS", pathname + "/y", "", "0"});
    // Every field is closed by ";" and every entry by a newline. A ";" inside a name would shift
    // the fields, which the snapshot comparison below catches.
    std::string map;
    for (const auto& e : entries) {
        for (const auto& f : e)
            map += f + ";";
        map += "\n";
    }
    // Names that the map cannot hold as they are tell nothing about the
    // templates.
    if (fuzz_step([&] { orv_load_file_map_from(map); }) != -1 || err_WARNING_flag || fuzz_snapshot() != entries)
        return 0;

    // Status 2 is an accepted refusal of the change, after which the entries are not examined.
    const int status = fuzz_step(orv_update_filemap);
    if (status == 2)
        return 0;
    if (status != -1)
        fuzz_fail("the change step ended otherwise than with an error");
    // The arguments hold no selecting option, so every entry of the map is expected to be changed.
    for (const auto& entry : filemap_list) {
        if (!entry.changed)
            fuzz_fail("a selected entry is not marked changed");
        if (entry.dataset().size() > field_limit[FIELD_DATASET] ||
            entry.pathname().size() > field_limit[FIELD_PATHNAME])
            fuzz_fail("a rebuilt name does not fit its field");
        // Without a "%" the value is taken literally, so two entries both end with the same name.
        if (give_D && value_D.find('%') == std::string::npos && entry.dataset() != value_D)
            fuzz_fail("a -D value without references is not the new name");
        if (give_F && value_F.find('%') == std::string::npos && entry.pathname() != value_F)
            fuzz_fail("a -F value without references is not the new path name");
    }
    fuzz_check_written_map(out);
    return 0;
}
