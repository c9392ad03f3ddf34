#include <string>
#include <string_view>

#include "console.h"
#include "options.h"
#include "steps.h"
#include "template.h"

namespace {

// A field that keeps its value stays a view into the loaded map.
void store(filemap_entry& entry, int field, std::string_view value)
{
    if (entry.get(field) != value)
        entry.set(field, std::string(value));
}

// The change values are checked only when a selected entry reaches them.
void check_length(const std::string& value, int field, int message)
{
    if (value.size() > field_limit[field])
        orv_abort(message, value.c_str(), static_cast<int>(field_limit[field]));
}

}  // namespace

// The previous type plays no part: only the catalog and the GDG number are
// looked at, so that the three stay consistent.
void apply_type_change(filemap_entry& entry)
{
    const std::string& type = *h_modify_TYPE;
    ORV_TRACE("apply_type_change begin, -T %s", type.c_str());
    if (type == "LIB") {
        store(entry, FIELD_TYPE, "FS");
        store(entry, FIELD_CATALOG, "__LIB");
    } else if (type == "GDG") {
        store(entry, FIELD_TYPE, "FS");
        store(entry, FIELD_CATALOG, "MASTERCAT");
        if (entry.gdgnum() == "0")
            store(entry, FIELD_GDGNUM, "9");
    } else {
        store(entry, FIELD_TYPE, type);
        if (entry.catalog() == "__LIB")
            store(entry, FIELD_CATALOG, "MASTERCAT");
        store(entry, FIELD_GDGNUM, "0");
    }
    ORV_TRACE("apply_type_change return OK");
}

namespace {

void change_entries(std::size_t to)
{
    for (std::size_t i = 0; i < to; ++i) {
        // The lines were read long ago: the coming ones are asked for early.
        if (i + 8 < to)
            __builtin_prefetch(filemap_list[i + 8].text());
        filemap_entry& entry = filemap_list[i];
        if (entry_matches_filter(entry)) {
            ORV_TRACE("orv_update_filemap changing %s", std::string(entry.dataset()).c_str());
            if (h_modify_TYPE) {
                apply_type_change(entry);
                entry.changed = 1;
            }
            if (h_modify_DATASET) {
                check_length(*h_modify_DATASET, FIELD_DATASET, 79);
                entry.changed = 1;
                rebuild_dataset_name(entry);
            }
            if (h_modify_CATALOG) {
                check_length(*h_modify_CATALOG, FIELD_CATALOG, 94);
                store(entry, FIELD_CATALOG, *h_modify_CATALOG);
                entry.changed = 1;
            }
            if (h_modify_FILENAME) {
                check_length(*h_modify_FILENAME, FIELD_PATHNAME, 95);
                entry.changed = 1;
                rebuild_pathname(entry);
            }
            if (h_modify_GDG) {
                check_length(*h_modify_GDG, FIELD_GDGNUM, 116);
                // The last step: nothing reads this entry as read after it.
                if (entry.gdgnum() != *h_modify_GDG)
                    entry.rewrite(FIELD_GDGNUM, *h_modify_GDG);
                entry.changed = 1;
            }
        }
    }
}

}  // namespace

void orv_update_filemap()
{
    ORV_TRACE("orv_update_filemap begin");
    if (!h_modify_TYPE && !h_modify_CATALOG && !h_modify_DATASET && !h_modify_FILENAME && !h_modify_GDG) {
        ORV_TRACE("orv_update_filemap no change option");
        return;
    }
    refresh_case_mappings();
    change_entries(filemap_list.size());
    ORV_TRACE("orv_update_filemap return OK");
}
