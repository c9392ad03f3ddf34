// The File_Map held in memory: one entry per accepted line, in file order.
#pragma once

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

// Replaced values and the splits of an entry, made only for entries that a
// step changes or rebuilds: most entries of a large map never need them.
struct entry_extra {
    std::string value[FIELD_COUNT];
    unsigned owned = 0;  // bit i: value[i] replaces the field as read
    bool dataset_split = false;
    bool pathname_split = false;
    std::vector<std::string> dataset_field;
    std::vector<std::string> pathname_field;
};

// One accepted File_Map line. The fields as read stay views into the loaded
// map (they stand one after another, each ended by ";"); a field that a step
// replaces is held in `extra`.
struct filemap_entry {
    const char* line = nullptr;
    std::uint16_t length[FIELD_COUNT] = {};
    std::uint8_t changed = 0;
    std::uint8_t deleted = 0;
    std::unique_ptr<entry_extra> extra;

    std::string_view as_read(int field) const
    {
        std::size_t offset = 0;
        for (int i = 0; i < field; ++i)
            offset += length[i] + 1u;
        return std::string_view(line + offset, length[field]);
    }
    std::string_view get(int field) const
    {
        if (extra && (extra->owned & (1u << field)))
            return extra->value[field];
        return as_read(field);
    }
    void set(int field, std::string value);

    std::string_view dataset() const { return get(FIELD_DATASET); }
    std::string_view catalog() const { return get(FIELD_CATALOG); }
    std::string_view type() const { return get(FIELD_TYPE); }
    std::string_view pathname() const { return get(FIELD_PATHNAME); }
    std::string_view recproperty_path() const { return get(FIELD_RECPROPERTY); }
    std::string_view gdgnum() const { return get(FIELD_GDGNUM); }

    // The dataset name as read, split into its parts, and the path name as
    // read, split into its components; made on first use, never split again,
    // and open to in-place changes that later references see.
    std::vector<std::string>& dataset_field();
    std::vector<std::string>& pathname_field();

    // The whole line as read up to its sixth ";", when no field was replaced.
    bool unchanged_text() const { return !extra || extra->owned == 0; }
    std::string_view text_as_read() const
    {
        std::size_t n = FIELD_COUNT;
        for (auto l : length)
            n += l;
        return std::string_view(line, n);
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
// The same reader on a map already in memory (the fuzz targets feed it).
void orv_load_file_map_from(std::string_view text);
void orv_write_file_map();

// The splits of the reader, also used by the tests.
std::vector<std::string> split_dataset_name(std::string_view name);
// 0 when the name has at most 32 parts; otherwise '.' or '(' for the
// character at which a 33rd part would begin.
char dataset_part_overflow(std::string_view name);
std::vector<std::string> split_pathname(std::string_view name);
