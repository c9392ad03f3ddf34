// The one unit that runs work on several processors. The work handed to it
// prints nothing and ends nothing: plain computation on its own inputs, or
// writing whose failure it keeps, and the caller reports what it found, in
// order, once all of it is done. The one exception is the first part of
// run_together, which is the caller's own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

// How many pieces to cut `size` units of work into when a piece should hold
// at least `min_piece` of them: 1 for a small input, and never more than the
// processors this process may run on. TREL_THREADS=N in the environment caps
// it (TREL_THREADS=1 runs everything on the calling thread), so that every
// test can be run both ways; the results never depend on it.
std::size_t parallel_pieces(std::size_t size, std::size_t min_piece);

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
        const std::size_t nl = text.find('\n', std::max(from, text.size() / count * (k + 1)));
        ends[k] = from = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    return ends;
}

// Runs work(i) once for every i in [0, count) and returns when all have
// finished: the calling thread takes the first, then any left, and the
// unit's other threads take the rest as they come free, so that pieces of
// uneven cost even out. If any of them threw, the exception of the lowest i is
// thrown here after all have finished. Storage that runs out in the work is
// a std::bad_alloc thrown there, whatever the run's new-handler would do, so
// that the work ends nothing and the caller reports it.
void run_pieces(std::size_t count, const std::function<void(std::size_t)>& work);

// Runs work(i) once for every i in [0, count) on `threads` threads at most
// (a number from parallel_pieces), each taking the next i as it becomes
// free: for more pieces than processors, of uneven size. Throws as
// run_pieces does.
void run_each(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& work);

// Runs first() on the calling thread, where it may report as the run does
// (writing what was made before, say), and second() beside it on another
// thread (on this one after first() when none is free): plain
// computation, or writing that keeps its failure for the caller to report
// once both are done. Returns and throws as run_pieces does, first()
// counting as the lower.
void run_together(const std::function<void()>& first, const std::function<void()>& second);

// Runs make(k) for every k in [0, count) on the unit's threads and take(k)
// on the calling thread, in order of k, each as soon as make(k) is done, so
// that what the pieces make is taken (written out, say) while later ones
// are made; take may report as the run does. No make runs more than `ahead`
// pieces past the one being taken, so that a piece may reuse what a piece
// `ahead` before it used. While its next piece is not made, the calling
// thread makes pieces too. After a make or a take throws, no take and no new
// make runs; the exception of the lowest k is thrown here once the makes
// begun have finished, a take's counting after its own make.
void run_in_order(std::size_t count, std::size_t ahead, const std::function<void(std::size_t)>& make,
                  const std::function<void(std::size_t)>& take);

// Works through the units [from, to) a batch of `batch` at a time, so that
// the results of a batch take little room: each batch is cut into pieces of
// at least `min_piece` units, pieces[k] is given its range (its `begin` and
// `end`), work(pieces[k]) runs for all of them at once, and then done(count)
// runs on the calling thread with the batch's number of pieces, for the run
// to take their results in order.
template <class Piece, class Work, class Done>
void run_in_batches(std::size_t from, std::size_t to, std::size_t batch, std::size_t min_piece,
                    std::vector<Piece>& pieces, Work&& work, Done&& done)
{
    for (std::size_t i = from; i < to;) {
        const std::size_t batch_end = std::min(to, i + batch);
        const std::size_t count = parallel_pieces(batch_end - i, min_piece);
        if (pieces.size() < count)
            pieces.resize(count);
        for (std::size_t k = 0; k < count; ++k)
            std::tie(pieces[k].begin, pieces[k].end) = piece_of(i, batch_end, count, k);
        run_pieces(count, [&](std::size_t k) { work(pieces[k]); });
        done(count);
        i = batch_end;
    }
}
