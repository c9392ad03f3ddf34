// The VSAM actions: the file table as DFHFCT macros (-V) or as CEDA
// definitions (-v), and the update that makes the entries it names VSAM
// entries.
#pragma once

#include <string_view>

#include "console.h"
#include "table_action.h"

// One file definition of the VSAM table: the name the transaction system
// knows the file by, and the dataset name the map uses: views into the
// table's text, which the run keeps.
struct vsam_entry {
    std::string_view file;
    std::string_view dsname;
};

extern const table_action<vsam_entry> fct_table_action;
extern const table_action<vsam_entry> ceda_table_action;
