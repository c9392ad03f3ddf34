// The command line: the run options, the choice of the one action and the
// refusals.
#include "options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console.h"

// ACTION_NONE doubles as "nothing chosen yet", which choose_action and choose_filter test before
// they store an action.
int kvar_command_option = ACTION_NONE;
int kvar_search_option = 0;
int kvar_print_option = 0;
int kvar_delete_option = 0;
int kvar_print_dataset_gdg_option = 0;

std::string h_fileinput;
std::string h_fileoutput;
std::string h_vsamfile_in;
std::string h_gdgfile_in;
std::string h_recdescriptor_in;
std::optional<std::string> h_recordproperty_path;

// An empty optional means the option was not given, which differs from one given with an empty
// value.
std::optional<std::string> h_filter_TYPE;
std::optional<std::string> h_filter_CATALOG;
std::optional<std::string> h_filter_DATASET;
std::optional<std::string> h_filter_FILENAME;
std::optional<std::string> h_filter_GDG;

std::optional<std::string> h_modify_TYPE;
std::optional<std::string> h_modify_CATALOG;
std::optional<std::string> h_modify_DATASET;
std::optional<std::string> h_modify_FILENAME;
std::optional<std::string> h_modify_GDG;

int h_file_check_print_dirs = 0;
int h_file_check_print_files = 0;
int hprint_help = 0;


const char* action_name(int action)
{
    switch (action) {
    case ACTION_VSAM: return "VSAM";
    case ACTION_GDG: return "GDG";
    case ACTION_RECORD_PROPERTY: return "RECORD PROPERTY";
    case ACTION_FILTER: return "FILTER";
    case ACTION_VSAM_CEDA: return "VSAM_CEDA";
    case ACTION_FILE_CHECK: return "FILE_CHECK";
    default: return "NONE";
    }
}

// Skips white space, takes one optional sign, then reads digits up to the first other character: "
// -12x" gives -12. Text without leading digits gives 0, and too large a number stops at LONG_MAX
// instead of overflowing.
long leading_integer(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // Tested before the multiplication, since signed overflow is undefined. With a 64-bit
        // long, 922337203685477580 may still take a 7, which gives exactly LONG_MAX, but an 8
        // makes the limit one smaller and the value is clamped.
        if (value > (LONG_MAX - digit) / 10) {
            value = LONG_MAX;
            break;
        }
        value = value * 10 + digit;
    }
    // A clamped negative number ends at -LONG_MAX, so the negation itself cannot overflow.
    return negative ? -value : value;
}

namespace {

// The message is a full numbered text; the usage follows and the run ends.
[[noreturn]] void refuse(int line, int number)
{
    std::string text = numbered_text(number);
    print_Usage(line, text.c_str(), hprint_help != 0);
    end_run(2);
}

[[noreturn]] void usage_only(int line)
{
    print_Usage(line, nullptr, hprint_help != 0);
    end_run(2);
}

// The comparison is exact, so "fs" or an empty value is no type.
bool is_type_word(const std::string& value)
{
    return value == "FS" || value == "VS" || value == "GDG" || value == "LIB";
}

// An action option is refused once any action has been chosen.
void choose_action(int line, int action, int refusal)
{
    if (kvar_command_option != ACTION_NONE)
        refuse(line, refusal);
    kvar_command_option = action;
}

// A filter or change option chooses FILTER unless another action was chosen.
void choose_filter(int line, int refusal)
{
    // Filter options may thus be combined in any number, as in -t with -d, while -V followed by -t
    // is refused here and -t followed by -V in choose_action.
    if (kvar_command_option != ACTION_NONE && kvar_command_option != ACTION_FILTER)
        refuse(line, refusal);
    kvar_command_option = ACTION_FILTER;
}

void copy_value(std::optional<std::string>& into, const char* value, int alloc_message)
{
    std::string_view v(value);
    // Set ahead of the copy, which is the step that may allocate; the size counts a terminating
    // null as well.
    set_alloc_site(alloc_message, static_cast<long>(v.size()) + 1);
    into.emplace(v);
}

// The map has no quoting: a ";" or a line feed in a field shifts the fields
// of its line or splits it in two when the map is read back.
void check_storable(char option, const std::string& value)
{
    if (value.find_first_of(";\n") != std::string::npos)
        orv_abort(192, value.c_str(), static_cast<int>(option));
}

// Any kind of file-system object counts, a symbolic link that leads nowhere
// included: the output map is never written through a link.
bool name_exists(const std::string& name)
{
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
}

// The option letters, each that takes an argument followed by ":".
const char option_letters[] = "i:o:V:v:N:r:R:t:c:d:f:g:T:C:D:F:G:ewpPanhKxy";

// The first word that the option parser would take as options and that is
// a long option ("--" and more), or null. The words are walked as the
// parser takes them: up to the first word that is not an option or a lone
// "--", each argument of a letter that takes one passed over.
const char* long_option_word(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (word[0] != '-' || word[1] == '\0')
            return nullptr;
        if (word[1] == '-')
            return word[2] == '\0' ? nullptr : word;
        for (const char* p = word + 1; *p != '\0'; ++p) {
            const char* letter = *p == ':' ? nullptr : std::strchr(option_letters, *p);
            if (letter != nullptr && letter[1] == ':') {
                if (p[1] == '\0')
                    ++i;
                break;
            }
        }
    }
    return nullptr;
}

// A long option is refused before any option takes effect: read as
// letters, "--help" would be -h -e -l -p and erase what the line selects.
void refuse_long_options(int argc, char** argv)
{
    const char* word = long_option_word(argc, argv);
    if (word == nullptr)
        return;
    const std::string line = format_text(nonum_text(200), word);
    out_flush();
    std::fputs(line.c_str(), stderr);
    usage_only(__LINE__);
}

}  // namespace

void orv_get_params(int argc, char** argv)
{
    ORV_TRACE("orv_get_params begin, argc=%d", argc);
    refuse_long_options(argc, argv);
    opterr = 0;
    int c;
    const std::string optstring = std::string("+:") + option_letters;
    while ((c = getopt(argc, argv, optstring.c_str())) != -1) {
        ORV_TRACE("orv_get_params option -%c", c == '?' || c == ':' ? optopt : c);
        switch (c) {
        case 'i':
            h_fileinput = optarg;
            break;
        case 'o':
            h_fileoutput = optarg;
            if (!h_fileoutput.empty() && name_exists(h_fileoutput)) {
                ORV_TRACE("orv_get_params output %s exists", h_fileoutput.c_str());
                orv_report(154);
                usage_only(__LINE__);
            }
            break;
        case 'V':
            choose_action(__LINE__, ACTION_VSAM, 157);
            h_vsamfile_in = optarg;
            break;
        case 'v':
            choose_action(__LINE__, ACTION_VSAM_CEDA, 156);
            h_vsamfile_in = optarg;
            break;
        case 'N':
            choose_action(__LINE__, ACTION_GDG, 158);
            h_gdgfile_in = optarg;
            break;
        case 'r':
            choose_action(__LINE__, ACTION_RECORD_PROPERTY, 159);
            h_recdescriptor_in = optarg;
            break;
        case 'K':
            choose_action(__LINE__, ACTION_FILE_CHECK, 155);
            break;
        case 'R':
            copy_value(h_recordproperty_path, optarg, 160);
            if (h_recordproperty_path->empty())
                orv_abort(161);
            check_storable('R', *h_recordproperty_path);
            break;
        case 't':
            choose_filter(__LINE__, 162);
            copy_value(h_filter_TYPE, optarg, 163);
            if (!is_type_word(*h_filter_TYPE))
                refuse(__LINE__, 164);
            break;
        case 'c':
            choose_filter(__LINE__, 165);
            copy_value(h_filter_CATALOG, optarg, 166);
            break;
        case 'd':
            choose_filter(__LINE__, 167);
            copy_value(h_filter_DATASET, optarg, 168);
            break;
        case 'f':
            choose_filter(__LINE__, 169);
            copy_value(h_filter_FILENAME, optarg, 170);
            break;
        case 'g':
            choose_filter(__LINE__, 171);
            copy_value(h_filter_GDG, optarg, 172);
            break;
        case 'T':
            choose_filter(__LINE__, 173);
            copy_value(h_modify_TYPE, optarg, 174);
            if (!is_type_word(*h_modify_TYPE))
                refuse(__LINE__, 175);
            break;
        case 'C':
            choose_filter(__LINE__, 176);
            copy_value(h_modify_CATALOG, optarg, 177);
            check_storable('C', *h_modify_CATALOG);
            break;
        case 'D':
            choose_filter(__LINE__, 178);
            copy_value(h_modify_DATASET, optarg, 179);
            break;
        case 'F':
            choose_filter(__LINE__, 180);
            copy_value(h_modify_FILENAME, optarg, 181);
            break;
        case 'G':
            choose_filter(__LINE__, 182);
            copy_value(h_modify_GDG, optarg, 183);
            check_storable('G', *h_modify_GDG);
            if (leading_integer(*h_modify_GDG) >= 100)
                orv_abort(184);
            break;
        case 'e':
            kvar_delete_option = 1;
            break;
        case 'w':
            break;
        case 'p':
            kvar_search_option = 1;
            break;
        case 'P':
            kvar_print_option = 1;
            break;
        case 'n':
            kvar_print_dataset_gdg_option = 1;
            break;
        case 'a':
            orv_debugfd = stdout;
            out_set_unbuffered();
            ORV_TRACE("orv_get_params debug trace on");
            break;
        case 'h':
            hprint_help = 1;
            break;
        case 'x':
            h_file_check_print_dirs = 1;
            break;
        case 'y':
            h_file_check_print_files = 1;
            break;
        case ':':
            out_flush();
            std::fprintf(stderr, "trel: option requires an argument -- '%c'\n", optopt);
            break;
        default:
            out_flush();
            std::fprintf(stderr, "trel: invalid option -- '%c'\n", optopt);
            break;
        }
    }

    if (kvar_command_option == ACTION_NONE &&
        (kvar_search_option || kvar_print_option || kvar_print_dataset_gdg_option))
        kvar_command_option = ACTION_FILTER;
    ORV_TRACE("orv_get_params action %s", action_name(kvar_command_option));
    if (kvar_command_option == ACTION_NONE)
        usage_only(__LINE__);
    if (kvar_delete_option && kvar_print_option)
        refuse(__LINE__, 185);
    if (kvar_command_option == ACTION_FILE_CHECK) {
        if (kvar_search_option)
            refuse(__LINE__, 188);
        if (kvar_print_option)
            refuse(__LINE__, 189);
        if (kvar_print_dataset_gdg_option)
            refuse(__LINE__, 190);
    } else {
        if (h_file_check_print_dirs)
            refuse(__LINE__, 186);
        if (h_file_check_print_files)
            refuse(__LINE__, 187);
    }
    if (kvar_print_dataset_gdg_option && kvar_command_option != ACTION_FILTER)
        usage_only(__LINE__);
    if (h_fileinput.empty()) {
        orv_report(191);
        usage_only(__LINE__);
    }
    ORV_TRACE("orv_get_params return OK");
}
