#include "console.h"
#include "options.h"
#include "steps.h"

void orv_update_filemap()
{
    ORV_TRACE("orv_update_filemap begin");
    if (h_modify_TYPE || h_modify_CATALOG || h_modify_DATASET || h_modify_FILENAME || h_modify_GDG) {
        for (const auto& entry : filemap_list) {
            if (entry_matches_filter(entry))
                step_not_built("Changing entries");
        }
    }
    ORV_TRACE("orv_update_filemap return OK");
}
