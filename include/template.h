// The template language of -D and -F: field references to the qualifiers of
// the dataset name and the components of the pathname, the whole-name forms,
// symbolic variables and case conversion.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "filemap_entry.h"

// Which value a template is: the two differ in their messages and in the
// whole-name forms, which only -F knows.
enum change_option : char { OPTION_D = 'D', OPTION_F = 'F' };

inline constexpr int max_field_references = 16;

struct field_reference {
    char change_field = 0;  // D, d, F or f
    int field_num = 0;      // the field number minus one
};

enum whole_name_form { WHOLE_D, WHOLE_d, WHOLE_F, WHOLE_f, WHOLE_FORMS };

// What the reference pass read from one value.
struct field_references {
    std::array<field_reference, max_field_references> tmp;
    int count = 0;
    bool whole_name[WHOLE_FORMS] = {};
};

// The reference pass: every error ends the run.
field_references parse_field_references(std::string_view value, change_option option);
// The format pass: the value with each reference replaced by "%s".
std::string build_format_string(std::string_view value, change_option option);

// Symbolic variables (&NAME.) written as ${NAME}; the qualifier is unchanged.
std::string cnv_variable_in_dataset(std::string_view qualifier);
// The same, with every character outside the variable names lowered.
std::string cnv_variable_in_dataset_for_lowercase_field(std::string_view qualifier);
// In place; the text itself is returned.
std::string& change_case_upper(std::string& text);
// In place, sparing $-variables; the text itself is returned.
std::string& change_case_lower(std::string& text);
// Takes the case mappings of the locale now in effect.
void refresh_case_mappings();

// A -D or -F value, parsed when the first selected entry reaches its step.
struct prepared_template {
    bool ready = false;
    field_references refs;
    int whole = -1;  // the whole-name form in use, if any
    std::string formatstr;
    std::vector<std::string> pieces;  // the literal text around the placeholders
};

// What the change step keeps from one entry to the next: the two values as
// parsed, and the texts whose storage is reused. One per run of the step.
struct change_templates {
    prepared_template dataset;
    prepared_template pathname;
    std::vector<std::string> reference_texts;  // of the numbered references
    std::string whole_name;                    // working room for a whole-name form
    std::string dataset_name, path;            // the names being rebuilt
};

// Apply the -D or -F value of the run to one selected entry.
void rebuild_dataset_name(change_templates& templates, filemap_entry& entry);
void rebuild_pathname(change_templates& templates, filemap_entry& entry);
// The texts of the numbered references of the value being applied, in order,
// into `values` (its strings are reused from one entry to the next).
void resolve_field_references(filemap_entry& entry, change_option option, const field_references& refs,
                              std::vector<std::string>& values);
// The -F template, once prepared, is one whole-name reference with text
// around it, and no -D reference converts the qualifiers it reads: the new
// pathname of an entry is then whole_name_pathname's.
bool pathname_from_whole_name(const change_templates& templates);
// The pathname that rebuild_pathname gives the entry when
// pathname_from_whole_name holds, computed without touching the entry or
// anything shared, into `path` (`whole` is working room): it may run for
// many entries at once.
void whole_name_pathname(const change_templates& templates, const filemap_entry& entry, std::string& whole,
                         std::string& path);
// The last part of rebuild_pathname: checks the new pathname and stores it.
void store_rebuilt_pathname(filemap_entry& entry, std::string_view path);
