// One entry of the File_Map held in memory: the fields of an accepted line,
// the replacing of a field, and the splits of the entry worked on.
#pragma once

#include <cstddef>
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

// One accepted File_Map line. Its six fields stand one after another, each
// ended by ";", in the loaded map; an entry whose field a step replaces gets
// a text of its own, so unchanged entries cost no more than a few lengths.
// The storage of every text an entry has may be read a window of 64 bytes
// past any of its bytes, which the scans of its fields count on.
struct filemap_entry {
    char* line = nullptr;                  // the line as read, in the loaded map
    // The current text, once a field was replaced: in storage of its own,
    // where its line end always follows it.
    const char* rebuilt = nullptr;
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

    // Whether the current line's end follows its sixth ";" where it stands,
    // so that the writer can take the line with its newline in one piece;
    // `fields` is fields_text(), which the writer has at hand.
    bool line_end_follows(std::string_view fields) const;

    bool is_library() const { return catalog() == "__LIB"; }
};

// The size of one entry record, which the storage messages name.
inline constexpr long entry_record_bytes = static_cast<long>(sizeof(filemap_entry));

// New lines for entries, made by one piece of work while other pieces make
// theirs: each line goes to storage of the piece's own, in blocks, with its
// line end, and its entry takes it at once. The run then keeps the storage
// until it ends (keep_entry_lines).
class entry_lines {
public:
    // Gives the entry a new line: its current fields, each of `values` that
    // is given (a value whose data is null keeps the field) in its place.
    // Storage that cannot be had is a std::bad_alloc.
    void add(filemap_entry& entry, const std::string_view (&values)[FIELD_COUNT]);
    std::vector<std::unique_ptr<char[]>> take_storage() { return std::move(blocks_); }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};
void keep_entry_lines(std::vector<std::unique_ptr<char[]>> storage);

// The loaded map, [text, text + size), whose last line the writer must not
// take for one followed by its line end.
void set_loaded_map(const char* text, std::size_t size);
// A map loaded anew: the texts and free bytes kept for the last one go.
void forget_entry_texts();
// Forgets the splits made for the entry worked on last.
void forget_entry_splits();
