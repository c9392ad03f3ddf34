// The File_Map held in memory: one entry per accepted line, in file order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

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

// The bytes of the loaded map that rewritten lines have left free: from the
// end of the text last written there to where the next line begins. A line
// rewritten right after it may begin there, so that lines that grow can use
// what lines before them gave up. `scratch` is room to build a line in.
struct rewrite_room {
    char* slack_begin = nullptr;
    char* slack_end = nullptr;
    std::string scratch;
};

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
    // As rewrite, for the entries of one run of the list rewritten in
    // order with their own `room`: touches nothing but this entry's line
    // and the bytes the room holds free. When the new line needs storage of
    // its own, it is left in the room's scratch, with its line end, and
    // false is returned; install then gives it its place.
    bool rewrite_in(rewrite_room& room, int field, std::string_view value);
    void install(int field, std::size_t value_size, std::string_view new_line);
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
class entry_list {
public:
    entry_list() = default;
    entry_list(const entry_list&) = delete;
    entry_list& operator=(const entry_list&) = delete;
    ~entry_list() { release(); }

    filemap_entry* data() { return data_; }
    const filemap_entry* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    filemap_entry& operator[](std::size_t i) { return data_[i]; }
    const filemap_entry& operator[](std::size_t i) const { return data_[i]; }
    filemap_entry* begin() { return data_; }
    filemap_entry* end() { return data_ + size_; }
    const filemap_entry* begin() const { return data_; }
    const filemap_entry* end() const { return data_ + size_; }
    filemap_entry& back() { return data_[size_ - 1]; }
    void clear() { size_ = 0; }

    // Room for n entries, not yet written: the reader places them where
    // they belong, at once. What the list held goes.
    void make_room(std::size_t n);
    // The first n entries of the room are the list.
    void set_size(std::size_t n) { size_ = n; }
    void release();

private:
    filemap_entry* data_ = nullptr;
    std::size_t size_ = 0;
};
extern entry_list filemap_list;
extern int h_locked;

void orv_initialize_list();
void orv_lock_filemap();
void orv_unlock_filemap();

// A table read beside the map: its file is opened after the map's, as a
// reader of one thing at a time would, and its text is parsed at the same
// time as the map's; the action's reading step then reports what was found.
struct table_reading {
    std::function<void()> take_text;  // opens and reads the table, keeping any failure
    std::function<void()> parse;      // parses the text taken; reports nothing
};
void orv_load_file_map(const table_reading* beside = nullptr);
// A map that is mapped into memory can lose pages while it is read, when
// the file shrinks: they read as zero bytes from then on. Ends the run with
// message 23 if that happened; the run asks before it commits to a result.
void orv_check_map_unchanged();
bool map_input_changed();

// Parses whole lines of a map, [begin, end), the first of them numbered
// first_line, into `out`, which has room for one entry per data line;
// returns the number of entries. `end` lies behind a line feed or is the end
// of the map, which is followed by a NUL byte and readable storage for a word.
// The messages name the map `name`; nothing is read after a fatal one.
std::size_t parse_map_lines(char* begin, char* end, int first_line, const std::string& name, filemap_entry* out,
                            reader_log& log);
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
