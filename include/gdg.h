// The GDG action (-N): the GDG table and the update of the GDG numbers of the
// plain-file entries it names.
#pragma once

#include <string_view>

#include "table_action.h"

// One line of the GDG table; the texts are views into the table as read.
struct gdg_entry {
    std::string_view dsname;
    std::string_view gdg;  // as written, stored into the map unchanged
};

extern const table_action<gdg_entry> gdg_table_action;
