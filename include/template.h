// The template language of -D and -F: field references to the qualifiers of
// the dataset name and the components of the pathname and the whole-name
// forms, read by the reference and format passes; symbolic variables and
// case conversion (template_case.h); the names rebuilt from them
// (template_rebuild.h).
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

// The texts of the numbered references of the value being applied, in order,
// into `values` (its strings are reused from one entry to the next).
void resolve_field_references(filemap_entry& entry, change_option option, const field_references& refs,
                              std::vector<std::string>& values);

// The other two rooms of the template language, for the callers of the
// whole of it.
#include "template_case.h"
#include "template_rebuild.h"
