// Symbolic variables and case conversion of the qualifiers and components
// that the -D and -F templates read.
#pragma once

#include <string>
#include <string_view>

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

// Appends the qualifier with its variables as ${NAME}, lowering the rest
// when asked; variable names keep their case. The conversions of the two
// cnv_variable_ functions.
void append_variable_form(std::string& out, std::string_view q, bool lower);
bool has_variable(std::string_view qualifier);
// A qualifier as it goes into a pathname: variables as ${NAME}, any other
// qualifier in the case asked for.
void append_path_qualifier(std::string& out, std::string_view q, bool lower);
// The name with "/" for every ".", "(" and ")", converted in one pass as a
// whole-name form converts it, into `out`: in the common name, without
// variables and without a $-run, each of them separates two parts, and
// converting the joined text converts each part alike. False, with `out`
// empty, for a name with variables.
bool join_plain_parts(std::string_view name, std::string& out, bool lower);
