// The one unit that runs work on several processors, and the one place that
// decides how work is cut. The work handed to it prints nothing and ends
// nothing: plain computation on its own inputs, whose results and failures
// the caller takes in order once all of it is done.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

// The kinds of work that are cut into pieces, each with a smallest piece
// worth a thread of its own.
enum class work_kind {
    text_bytes,    // bytes of the map or a table, read or parsed
    entries,       // map entries selected, listed, changed or looked up
    tree_entries,  // entries placed in the path tree
    tree_subtrees, // subtrees of the path tree, walked for its lists
};

// How many pieces `units` units of a kind of work are cut into: 1 for a
// small input and under a trace (whose lines come in the order of the
// work), else as many as the processors can take at once. TREL_PIECES=N
// forces N pieces of any size (at most one a unit), so that every case can
// be run cut at every line; the results never depend on it.
std::size_t pieces_for(work_kind kind, std::size_t units);
// Reads TREL_THREADS and TREL_PIECES, telling a value that is no count on
// standard error, before the run prints anything.
void take_parallel_settings();

// The k-th of `count` nearly equal pieces of the units [from, to): its
// first unit and the one behind its last.
inline std::pair<std::size_t, std::size_t> piece_of(std::size_t from, std::size_t to, std::size_t count,
                                                    std::size_t k)
{
    return {from + (to - from) * k / count, from + (to - from) * (k + 1) / count};
}

// The `count` pieces of a text cut at line ends: each piece's end, behind
// the first line end at or after where an even cut would fall (the last
// piece's is the text's end), so that every piece holds whole lines; a
// piece may be empty.
inline std::vector<std::size_t> line_piece_ends(std::string_view text, std::size_t count)
{
    std::vector<std::size_t> ends(count, text.size());
    std::size_t from = 0;
    for (std::size_t k = 0; k + 1 < count; ++k) {
        const std::size_t nl = text.find('\n', std::max(from, text.size() * (k + 1) / count));
        ends[k] = from = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    return ends;
}

// Runs work(i) once for every i in [0, count) and returns when all have
// finished: the calling thread and the unit's other threads take the next
// i as they come free, so that pieces of uneven cost even out. If any of
// them threw, the exception of the lowest i is thrown here after all have
// finished. Storage that runs out in the work is a std::bad_alloc thrown
// there, whatever the run's new-handler would do, so that the work ends
// nothing and the caller reports it. TREL_THREADS=N caps the threads that
// take pieces (TREL_THREADS=1: the calling thread alone, in order).
void run_pieces(std::size_t count, const std::function<void(std::size_t)>& work);
