// The File_Map held in memory: one entry per accepted line, in file order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

enum filemap_field {
    FIELD_DATASET = 0,
    FIELD_CATALOG,
    FIELD_TYPE,
    FIELD_PATHNAME,
    FIELD_RECPROPERTY,
    FIELD_GDGNUM,
    FIELD_COUNT
};

// Widths of the fields, as the File_Map format bounds them.
inline constexpr std::size_t field_limit[FIELD_COUNT] = {64, 10, 3, 1024, 1024, 4};
inline constexpr int max_name_parts = 32;

// One accepted File_Map line. Its six fields stand one after another, each
// ended by ";", in the loaded map; an entry whose field a step replaces gets
// a text of its own, so unchanged entries cost no more than a few lengths.
struct filemap_entry {
    char* line = nullptr;                  // the line as read, in the loaded map
    const char* rebuilt = nullptr;         // the current text, once a field was replaced
    std::uint16_t length[FIELD_COUNT] = {};  // lengths of the current fields
    std::uint16_t room = 0;                // bytes of the map from `line` that are the line's own
    std::uint8_t changed = 0;
    std::uint8_t deleted = 0;

    const char* text() const { return rebuilt ? rebuilt : line; }
    std::string_view get(int field) const
    {
        std::size_t offset = 0;
        for (int i = 0; i < field; ++i)
            offset += length[i] + 1u;
        return std::string_view(text() + offset, length[field]);
    }
    // The field as it stood in the input map, whatever a step replaced since.
    std::string_view as_read(int field) const;
    void set(int field, std::string_view value);
    // As set, but the new line is written over the line as read when it
    // fits there, which spares a copy of the line; the fields as read are
    // then gone, so only a step that is done with as_read for this entry,
    // and the steps that never use it, may call it.
    void rewrite(int field, std::string_view value);
    // Writes the current line with `field` replaced by `value`, up to its
    // sixth ";", to `out`, which must not overlap the current text.
    void put_fields(char* out, int field, std::string_view value) const;

    std::string_view dataset() const { return get(FIELD_DATASET); }
    std::string_view catalog() const { return get(FIELD_CATALOG); }
    std::string_view type() const { return get(FIELD_TYPE); }
    std::string_view pathname() const { return get(FIELD_PATHNAME); }
    std::string_view recproperty_path() const { return get(FIELD_RECPROPERTY); }
    std::string_view gdgnum() const { return get(FIELD_GDGNUM); }

    // The dataset name as read, split into its parts, and the path name as
    // read, split into its components; never split again, and open to
    // in-place changes that later references of the same entry see. Only the
    // entry being worked on keeps its splits: the steps that use them finish
    // one entry before they take the next.
    std::vector<std::string>& dataset_field();
    std::vector<std::string>& pathname_field();
    // The dataset split if one was made for this entry, else null.
    const std::vector<std::string>* dataset_field_made() const;

    // The current line up to its sixth ";", as the writer puts it out.
    std::string_view fields_text() const
    {
        std::size_t n = FIELD_COUNT;
        for (auto l : length)
            n += l;
        return std::string_view(text(), n);
    }

    bool is_library() const { return catalog() == "__LIB"; }
};

// The entry list, in the order of the input lines. Nothing is removed during
// a run: erasing only sets `deleted`.
extern std::vector<filemap_entry> filemap_list;
extern int h_locked;

void orv_initialize_list();
void orv_lock_filemap();
void orv_unlock_filemap();

void orv_load_file_map();
// Work that the next load starts on a second thread once the entry list has
// its room, so that it can take the entries as they are read: it may look at
// filemap_list[0, entries_read()) until entries_all_read().
extern void (*load_companion)();
std::size_t entries_read();
bool entries_all_read();
// For work on a second thread that follows the load: waits until the list
// has its room, then until entry i has been read (true) or the map has
// ended before it (false). Asked to stop, it throws background_stop.
void wait_for_list();
bool wait_for_entry(std::size_t i);
// Work on a second thread that takes the entries as the reader hands them
// over: calls work(to) for the entries read so far (from `done`, where the
// work has got to) until all are read or a stop is asked for.
void pause_for_reader();
template <class F>
void follow_reading(const std::size_t& done, F&& work)
{
    for (;;) {
        // Read in this order, no entry can come after the last count.
        const bool all = entries_all_read();
        const std::size_t ready = entries_read();
        if (done < ready) {
            work(std::min(ready, done + 4096));
            continue;
        }
        if (all)
            return;
        pause_for_reader();
    }
}
// Forgets the splits made for the entry worked on last.
void forget_entry_splits();
// The same reader on a map already in memory (the fuzz targets feed it).
void orv_load_file_map_from(std::string_view text);
void orv_write_file_map();
// Removes what the map writer has made: its named temporary file, and the
// output map once it is in place (while it is still the file this run
// wrote). Safe in a signal handler.
void orv_remove_output_map_files();
// The run has ended as it should: the output map stays.
void orv_keep_output_map();

// The splits of the reader, also used by the tests.
std::vector<std::string> split_dataset_name(std::string_view name);
// Calls part(std::string_view) for each part of a dataset name, in order, by
// the rules of split_dataset_name, without storing them; a part is always a
// run of the name, since only the separators are left out. Stops after the
// 32nd part and returns the separator at which a 33rd would begin ('.', or
// '(' for either bracket); returns 0 for a name of at most 32 parts.
template <class F>
char for_each_dataset_part(std::string_view name, F&& part)
{
    std::size_t start = 0;
    int parts = 1;
    bool in_variable = false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '&') {
            in_variable = true;
        } else if (c == '.' && in_variable) {
            // the '.' after a variable name belongs to the variable
            in_variable = false;
        } else if (c == '.' || c == '(' || c == ')') {
            in_variable = false;
            part(name.substr(start, i - start));
            if (parts == max_name_parts)
                return c == '.' ? '.' : '(';
            start = i + 1;
            ++parts;
        }
    }
    part(name.substr(start));
    return 0;
}
// 0 when the name has at most 32 parts; otherwise '.' or '(' for the
// character at which a 33rd part would begin.
char dataset_part_overflow(std::string_view name);
std::vector<std::string> split_pathname(std::string_view name);
