// Run options: filled once from the command line, read by every step.
// Prefixes: kvar_ the action and the report switches -p, -P, -e, -n; h_ the
// rest as the command line gives it: files, selection (h_filter_), changes
// (h_modify_) and the list switches -x, -y; hprint_help -h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum action_code {
    ACTION_NONE = 0,
    ACTION_VSAM = 1,
    ACTION_GDG = 2,
    ACTION_RECORD_PROPERTY = 3,
    ACTION_FILTER = 4,
    ACTION_VSAM_CEDA = 5,
    ACTION_FILE_CHECK = 6,
};

extern int kvar_command_option;
extern int kvar_search_option;             // -p
extern int kvar_print_option;              // -P
extern int kvar_delete_option;             // -e
extern int kvar_print_dataset_gdg_option;  // -n

extern std::string h_fileinput;         // -i
extern std::string h_fileoutput;        // -o; empty: no output map
extern std::string h_vsamfile_in;       // -V or -v
extern std::string h_gdgfile_in;        // -N
extern std::string h_recdescriptor_in;  // -r
extern std::optional<std::string> h_recordproperty_path;  // -R

extern std::optional<std::string> h_filter_TYPE;      // -t
extern std::optional<std::string> h_filter_CATALOG;   // -c
extern std::optional<std::string> h_filter_DATASET;   // -d
extern std::optional<std::string> h_filter_FILENAME;  // -f
extern std::optional<std::string> h_filter_GDG;       // -g

extern std::optional<std::string> h_modify_TYPE;      // -T
extern std::optional<std::string> h_modify_CATALOG;   // -C
extern std::optional<std::string> h_modify_DATASET;   // -D
extern std::optional<std::string> h_modify_FILENAME;  // -F
extern std::optional<std::string> h_modify_GDG;       // -G

extern int h_file_check_print_dirs;   // -x
extern int h_file_check_print_files;  // -y
extern int hprint_help;               // -h

void orv_get_params(int argc, char** argv);
const char* action_name(int action);

// The leading decimal integer of a text, as the C library's atoi reads it
// (blanks and a sign accepted, no digits give 0), saturated instead of
// overflowing.
long leading_integer(std::string_view text);
