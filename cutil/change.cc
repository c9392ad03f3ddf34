#include <locale.h>

#include <new>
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

// Entries [0, changed_through) have been through the change step.
std::size_t changed_through = 0;

void change_entries(std::size_t to)
{
    for (std::size_t i = changed_through; i < to; ++i) {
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
        changed_through = i + 1;
    }
}

bool change_in_background = false;

// The change step on a second thread while the map is read, entry by entry
// as the reader hands them over, as far as it goes without a report.
void change_while_reading()
{
    changed_through = 0;
    try {
        refresh_case_mappings_c();
        follow_reading(changed_through, [](std::size_t to) {
            change_entries(to);
            if (background_stop_requested())
                throw background_stop{};
        });
    } catch (const background_stop&) {
    } catch (const std::bad_alloc&) {
        // Taken up again by the run, which reports it if it recurs.
    }
}

// True when the locale the run may take its case mappings from maps every
// byte as the C locale does: then it makes no difference that the change step
// begins before the catalog has set the locale.
bool case_mappings_alike()
{
    locale_t named = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (named == static_cast<locale_t>(nullptr))
        return true;  // the catalog falls back to the C locale as well
    locale_t c_locale = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
    bool alike = c_locale != static_cast<locale_t>(nullptr);
    for (int c = 0; c < 256 && alike; ++c)
        alike = toupper_l(c, named) == toupper_l(c, c_locale) && tolower_l(c, named) == tolower_l(c, c_locale);
    if (c_locale != static_cast<locale_t>(nullptr))
        freelocale(c_locale);
    freelocale(named);
    return alike;
}

}  // namespace

bool orv_change_can_follow_reading()
{
    // Only a -F change: the other changes and a listing before them would
    // have to see the entries as read. A trace keeps its order.
    return orv_debugfd == nullptr && h_modify_FILENAME && !h_modify_TYPE && !h_modify_DATASET &&
           !h_modify_CATALOG && !h_modify_GDG && !kvar_search_option && !kvar_delete_option && case_mappings_alike();
}

void orv_change_while_reading()
{
    // The tables and their locales are made here, before the second thread
    // would make them.
    refresh_case_mappings();
    refresh_case_mappings_c();
    change_in_background = start_background(change_while_reading);
}

void orv_update_filemap()
{
    ORV_TRACE("orv_update_filemap begin");
    if (!h_modify_TYPE && !h_modify_CATALOG && !h_modify_DATASET && !h_modify_FILENAME && !h_modify_GDG) {
        ORV_TRACE("orv_update_filemap no change option");
        return;
    }
    if (change_in_background) {
        join_background();
        change_in_background = false;
        // The entry it stopped at is changed anew, from its line as read.
        forget_entry_splits();
    } else {
        changed_through = 0;
    }
    refresh_case_mappings();
    change_entries(filemap_list.size());
    ORV_TRACE("orv_update_filemap return OK");
}
