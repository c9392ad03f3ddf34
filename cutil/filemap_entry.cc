// One entry of the map: its fields, their replacing, its new lines and the
// splits of its dataset name and path name.
#include "filemap_entry.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "byte_scan.h"
#include "console.h"
#include "map_text.h"
#include "piece_storage.h"
#include "name_split.h"

std::string_view filemap_entry::as_read(int field) const
{
    if (rebuilt == nullptr)
        return get(field);
    const char* p = line;
    for (int i = 0; i < field; ++i)
        p = std::strchr(p, ';') + 1;
    const char* semi = std::strchr(p, ';');
    return std::string_view(p, static_cast<std::size_t>(semi - p));
}

namespace {

// The texts of entries whose fields were replaced: many small pieces that
// live until the run ends, carved from blocks that grow with the need.
char* text_next = nullptr;
std::size_t text_left = 0;

// The loaded map.
const char* map_text = nullptr;
std::size_t map_text_size = 0;

char* text_storage(std::size_t size)
{
    static std::size_t block = std::size_t(1) << 16;
    if (size > text_left) {
        if (block < (std::size_t(32) << 20))
            block *= 2;
        std::size_t want = std::max(block, size);
        set_alloc_site(24, entry_record_bytes);
        text_next = map_storage(want);
        text_left = want;
    }
    char* p = text_next;
    text_next += size;
    text_left -= size;
    return p;
}

}  // namespace

bool filemap_entry::line_end_follows(std::string_view fields) const
{
    const std::size_t size = fields.size();
    // A line as read that is the line's own up to one byte more ends there
    // unless it is the map's last: every other line of the map is followed
    // by the next one. The map's text is not looked at, which spares the
    // writer a pass over it.
    if (rebuilt == nullptr && line >= map_text && line + room < map_text + map_text_size)
        return size + 1 == room;
    // A text of its own is never looked at either: those of a table action
    // lie far apart, each a miss of the cache.
    if (rebuilt != nullptr)
        return true;
    return text()[size] == '\n';
}

void set_loaded_map(const char* text, std::size_t size)
{
    map_text = text;
    map_text_size = size;
}

namespace {

std::vector<std::unique_ptr<char[]>> kept_lines;

}  // namespace

void forget_entry_texts()
{
    text_next = nullptr;
    text_left = 0;
    kept_lines.clear();
}

namespace {

// The bytes of the line that entry_lines::add makes.
std::size_t line_size(const filemap_entry& entry, const std::string_view (&values)[FIELD_COUNT])
{
    std::size_t size = FIELD_COUNT + 1;
    for (int f = 0; f < FIELD_COUNT; ++f)
        size += values[f].data() != nullptr ? values[f].size() : entry.length[f];
    return size;
}

}  // namespace

void entry_lines::add(filemap_entry& entry, const std::string_view (&values)[FIELD_COUNT])
{
    const std::size_t size = line_size(entry, values);
    if (size > left_) {
        // A block ends in a window of zero bytes: every text of an entry
        // may be read a window past it. The blocks grow, so that a piece of
        // few lines takes little room.
        const std::size_t grown = std::size_t(1) << (12 + std::min<std::size_t>(blocks_.size(), 8));
        const std::size_t block = std::max(grown, size + window_bytes);
        blocks_.push_back(std::unique_ptr<char[]>(new char[block]));
        next_ = blocks_.back().get();
        left_ = block - window_bytes;
        std::memset(next_ + left_, 0, window_bytes);
    }
    char* const start = next_;
    char* out = start;
    std::uint16_t length[FIELD_COUNT];
    // The fields kept, with their separators, are copied a run at a time.
    const char* field = entry.text();
    const char* run = field;
    for (int f = 0; f < FIELD_COUNT; ++f) {
        const std::size_t old = entry.length[f];
        length[f] = static_cast<std::uint16_t>(old);
        if (values[f].data() != nullptr) {
            out = std::copy(run, field, out);
            out = std::copy(values[f].begin(), values[f].end(), out);
            *out++ = ';';
            length[f] = static_cast<std::uint16_t>(values[f].size());
            run = field + old + 1;
        }
        field += old + 1;
    }
    out = std::copy(run, field, out);
    // With its line end, so that the writer can take it with its neighbours.
    *out = '\n';
    next_ += size;
    left_ -= size;
    entry.rebuilt = start;
    std::copy(std::begin(length), std::end(length), entry.length);
}

void keep_entry_lines(std::vector<std::unique_ptr<char[]>> storage)
{
    kept_lines.insert(kept_lines.end(), std::make_move_iterator(storage.begin()),
                      std::make_move_iterator(storage.end()));
}

void filemap_entry::put_fields(char* out, int field, std::string_view value) const
{
    const std::string_view text = fields_text();
    const std::string_view old = get(field);
    const std::size_t before = static_cast<std::size_t>(old.data() - text.data());
    std::memcpy(out, text.data(), before);
    std::memcpy(out + before, value.data(), value.size());
    std::memcpy(out + before + value.size(), old.data() + old.size(), text.size() - before - old.size());
}

void filemap_entry::set(int field, std::string_view value)
{
    const std::size_t total = fields_text().size() - length[field] + value.size();
    // With its line end, so that the writer can take it with its neighbours.
    char* next = text_storage(total + 1);
    put_fields(next, field, value);
    next[total] = '\n';
    rebuilt = next;
    length[field] = static_cast<std::uint16_t>(value.size());
}

namespace {

// A split of a field as read, once made.
struct entry_split {
    bool done = false;
    std::vector<std::string> parts;
};

struct entry_splits {
    const filemap_entry* owner = nullptr;
    entry_split dataset;
    entry_split pathname;
};
entry_splits splits;

// The split of the dataset name or the path name of the entry worked on,
// made when first asked for.
std::vector<std::string>& split_of(const filemap_entry& entry, int field)
{
    if (splits.owner != &entry) {
        splits.owner = &entry;
        splits.dataset.done = false;
        splits.pathname.done = false;
    }
    entry_split& s = field == FIELD_DATASET ? splits.dataset : splits.pathname;
    if (!s.done) {
        const std::string_view text = entry.as_read(field);
        s.parts = field == FIELD_DATASET ? split_dataset_name(text) : split_pathname(text);
        s.done = true;
    }
    return s.parts;
}

}  // namespace

std::vector<std::string>& filemap_entry::dataset_field()
{
    return split_of(*this, FIELD_DATASET);
}

const std::vector<std::string>* filemap_entry::dataset_field_made() const
{
    return splits.owner == this && splits.dataset.done ? &splits.dataset.parts : nullptr;
}

std::vector<std::string>& filemap_entry::pathname_field()
{
    return split_of(*this, FIELD_PATHNAME);
}

void forget_entry_splits()
{
    splits = entry_splits{};
}
