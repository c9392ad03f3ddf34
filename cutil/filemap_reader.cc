// The File_Map reader: the map's text parsed in pieces into the entry
// list, its lines' diagnostics reported in order.
#include "filemap_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "byte_order_mark.h"
#include "byte_scan.h"
#include "console.h"
#include "filemap.h"
#include "map_text.h"
#include "text_sum.h"
#include "name_split.h"
#include "options.h"
#include "parallel.h"

namespace {

const int invalid_field_message[FIELD_COUNT] = {25, 32, 34, 36, 40, 42};
const int overlong_field_message[FIELD_COUNT] = {26, 33, 35, 37, 41, 43};

// Takes the six fields of the data line at `line`; false when a separator is
// missing or a field is fatal. Sets `stop` to where the line's text ends or
// its sixth ";" is.
bool take_fields(filemap_entry& entry, const char* line, int lineno, const std::string& name, diagnostics& log,
                 const char*& stop)
{
    const char* p = line;
    // The separators (";", newline, NUL) a window at a time, each cleared as
    // it is taken. The map always ends with a NUL and the storage behind it
    // holds a window more.
    const char* window = line;
    std::uint64_t separators = window_hits<';', '\n', '\0'>(window);
    for (int field = 0; field < FIELD_COUNT; ++field) {
        while (separators == 0) {
            window += window_bytes;
            separators = window_hits<';', '\n', '\0'>(window);
        }
        const char* q = window + std::countr_zero(separators);
        separators &= separators - 1;
        if (*q != ';') {
            stop = q;
            READER_TRACE(log, lineno, "orv_load_file_map line %d: no separator for field %d", lineno, field + 1);
            log.warning(invalid_field_message[field], lineno, diagnostic::text_value, lineno, name);
            return false;
        }
        std::size_t len = static_cast<std::size_t>(q - p);
        if (len > field_limit[field]) {
            log.fatal(overlong_field_message[field], lineno, diagnostic::text_value,
                      static_cast<long>(field_limit[field]), std::string(p, len));
            return false;
        }
        entry.length[field] = static_cast<std::uint16_t>(len);
        if (field == FIELD_DATASET) {
            // The storage behind the map holds a window more.
            if (char at = dataset_part_overflow_in_window(p, len)) {
                log.fatal(at == '.' ? 28 : 30, lineno, diagnostic::text_value, max_name_parts, std::string(p, len));
                return false;
            }
        }
        p = q + 1;
    }
    stop = p;
    return true;
}

bool is_data_line(char first)
{
    return first != '\n' && first != '\r' && first != '#';
}

}  // namespace

std::size_t parse_map_lines(char* begin, char* end, int first_line, const std::string& name, filemap_entry* out,
                            diagnostics& log)
{
    std::size_t taken = 0;
    int lineno = first_line - 1;
    for (char* line = begin; line < end && !log.stopped();) {
        ++lineno;
        const char* stop = line;
        bool took = false;
        if (is_data_line(*line)) {
            filemap_entry entry;
            entry.line = line;
            took = take_fields(entry, line, lineno, name, log, stop);
            if (took)
                out[taken] = entry;
        }
        // The rest of the line is ignored: what follows the sixth ";", and
        // anything behind a NUL byte.
        const char* nl = *stop == '\n' ? stop : static_cast<const char*>(std::memchr(stop, '\n', end - stop));
        char* next = nl ? line + (nl - line) + 1 : end;
        if (took)
            out[taken++].room = static_cast<std::uint16_t>(std::min<std::size_t>(next - line, UINT16_MAX));
        line = next;
    }
    return taken;
}

namespace {

// A part of the map parsed on its own: whole lines.
struct map_piece {
    char* begin = nullptr;
    char* end = nullptr;
    int lines = 0;             // lines that begin in it
    std::size_t data_lines = 0;  // of them, those that are no comment or blank line
    int first_line = 0;
    std::size_t first_slot = 0;  // where its entries go in the list
    std::size_t entries = 0;
    std::uint64_t sum = 0;  // of its text, see text_sum.h
    diagnostics log;
};

// Counts the lines that begin in the piece, and the data lines of them, a
// block at a time: every newline but one in the piece's last byte begins a
// line. The text's sum is taken in the same pass, while the block is at
// hand.
void count_lines(map_piece& piece)
{
    static_assert(block_bytes == text_sum::block);
    text_sum sum;
    if (piece.begin == piece.end) {
        piece.lines = 0;
        piece.data_lines = 0;
        piece.sum = sum.value();
        return;
    }
    const char* p = piece.begin;
    const char* const last = piece.end - 1;
    int lines = 1;
    std::size_t other = !is_data_line(*p);
    for (; p + block_bytes <= last; p += block_bytes) {
        sum.add_block(p);
        for (std::uint32_t hits = block_hits<'\n'>(p); hits != 0; hits &= hits - 1) {
            ++lines;
            other += !is_data_line(p[std::countr_zero(hits) + 1]);
        }
    }
    sum.add_end(p, static_cast<std::size_t>(piece.end - p));
    for (; p < last; ++p) {
        if (*p == '\n') {
            ++lines;
            other += !is_data_line(p[1]);
        }
    }
    piece.sum = sum.value();
    piece.lines = lines;
    piece.data_lines = static_cast<std::size_t>(lines) - other;
}

// Builds the entry list from the map's text, cut into pieces
// at line ends and the pieces parsed at once; then reports what the map's
// lines raised, in their order.
void take_loaded_map(loaded_map text)
{
    // What a map loaded before in this process gave entries goes with it.
    forget_entry_texts();
    orv_initialize_list();
    orv_lock_filemap();
    const std::size_t mark = byte_order_mark_length(std::string_view(text.data, text.size));
    text.data += mark;
    text.size -= mark;
    set_loaded_map(text.data, text.size);

    char* const data = text.data;
    const std::size_t map_size = text.size;
    const std::size_t count = pieces_for(work_kind::text_bytes, map_size);
    std::vector<map_piece> piece(count);
    const std::vector<std::size_t> ends = line_piece_ends(std::string_view(data, map_size), count);
    char* from = data;
    for (std::size_t k = 0; k < count; ++k) {
        piece[k].begin = from;
        piece[k].end = from = data + ends[k];
        piece[k].log = diagnostics(orv_debugfd != nullptr);
    }
    const std::string& name = h_fileinput;
    filemap_entry* out = nullptr;
    auto parse_map = [&] {
        run_pieces(count, [&](std::size_t k) { count_lines(piece[k]); });
        int line = 1;
        std::size_t slots = 0;
        for (map_piece& p : piece) {
            p.first_line = line;
            p.first_slot = slots;
            line += p.lines;
            slots += p.data_lines;
        }
        set_alloc_site(24, entry_record_bytes);
        filemap_list.make_room(slots);
        out = filemap_list.data();
        run_pieces(count, [&](std::size_t k) {
            map_piece& p = piece[k];
            p.entries = parse_map_lines(p.begin, p.end, p.first_line, name, out + p.first_slot, p.log);
        });
    };
    parse_map();
    orv_check_map_unchanged();
    std::vector<map_piece_sum> sums;
    sums.reserve(count);
    for (const map_piece& p : piece)
        sums.push_back({p.begin, p.end, p.sum});
    keep_map_sums(std::move(sums));
    std::size_t size = 0;
    for (map_piece& p : piece) {
        report_diagnostics(p.log.list(), true);
        // Lines left out leave gaps: the entries close up in order.
        if (size != p.first_slot && p.entries > 0)
            std::memmove(out + size, out + p.first_slot, p.entries * sizeof(filemap_entry));
        size += p.entries;
    }
    filemap_list.set_size(size);
    orv_unlock_filemap();
}

}  // namespace

void orv_load_file_map()
{
    ORV_TRACE("orv_load_file_map begin, file %s", h_fileinput.c_str());
    take_loaded_map(load_map_text(h_fileinput));
    orv_check_map_unchanged();
    ORV_TRACE("orv_load_file_map return OK, %zu entries", filemap_list.size());
}

void orv_load_file_map_from(std::string_view text)
{
    take_loaded_map(copy_map_text(text));
}
