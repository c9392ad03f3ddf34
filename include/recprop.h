// The RECORD PROPERTY action (-r): the record descriptor table, and the
// record-property files written into the -R directory for the entries it
// names.
#pragma once

#include <string_view>

#include "table_action.h"

// One line of the record descriptor table; the texts are views into the
// table as read.
struct rec_entry {
    std::string_view dsname;
    std::string_view type;  // record format code
    std::string_view len;   // record length, free text
};

extern const table_action<rec_entry> rec_table_action;
