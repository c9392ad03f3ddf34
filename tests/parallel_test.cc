#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "run_trel.h"

TEST(Parallel, PiecesFollowTheSizeAndNeverExceedTheUnits)
{
    EXPECT_EQ(pieces_for(work_kind::entries, 0), 1u);
    EXPECT_EQ(pieces_for(work_kind::entries, 1), 1u);
    EXPECT_GE(pieces_for(work_kind::text_bytes, std::size_t(1) << 30), 1u);
    EXPECT_LE(pieces_for(work_kind::entries, 5), 5u);
    EXPECT_LE(pieces_for(work_kind::entries, std::size_t(1) << 20), pieces_for(work_kind::entries, std::size_t(1) << 30));
}

TEST(Parallel, TextCutAtLineEndsHoldsWholeLines)
{
    const std::string text = "a\nbb\nccc\n\ndddd";
    for (std::size_t count = 1; count <= 20; ++count) {
        SCOPED_TRACE(count);
        const std::vector<std::size_t> ends = line_piece_ends(text, count);
        ASSERT_EQ(ends.size(), count);
        EXPECT_EQ(ends.back(), text.size());
        std::size_t from = 0;
        for (std::size_t end : ends) {
            ASSERT_GE(end, from);
            if (end != from && end != text.size()) {
                EXPECT_EQ(text[end - 1], '\n');
            }
            from = end;
        }
    }
}

TEST(Parallel, EveryPieceRunsOnce)
{
    std::vector<std::atomic<int>> runs(37);
    run_pieces(runs.size(), [&](std::size_t i) { ++runs[i]; });
    for (auto& r : runs)
        EXPECT_EQ(r.load(), 1);
}

TEST(Parallel, TheLowestPiecesExceptionIsThrownAfterAllFinished)
{
    std::atomic<int> finished{0};
    try {
        run_pieces(8, [&](std::size_t i) {
            ++finished;
            if (i == 3 || i == 6)
                throw std::runtime_error(std::to_string(i));
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "3");
    }
    EXPECT_EQ(finished.load(), 8);
}

TEST(Parallel, NestedCallsRunEveryPieceOnce)
{
    std::vector<std::atomic<int>> beside(300), inner(64);
    run_pieces(2, [&](std::size_t half) {
        run_pieces(150, [&](std::size_t i) { ++beside[half * 150 + i]; });
    });
    run_pieces(8, [&](std::size_t i) { run_pieces(8, [&](std::size_t j) { ++inner[i * 8 + j]; }); });
    for (auto& r : beside)
        EXPECT_EQ(r.load(), 1);
    for (auto& r : inner)
        EXPECT_EQ(r.load(), 1);
}

TEST(Parallel, ManyCallsInARowAllFinish)
{
    std::atomic<long> total{0};
    for (int call = 0; call < 2000; ++call)
        run_pieces(1 + call % 7, [&](std::size_t i) { total += static_cast<long>(i) + 1; });
    long expected = 0;
    for (int call = 0; call < 2000; ++call) {
        const long n = 1 + call % 7;
        expected += n * (n + 1) / 2;
    }
    EXPECT_EQ(total.load(), expected);
}

namespace {

// A thread cap or a piece count that is no whole number from 1 up is told
// on standard error, once, and the run goes on as without it.
TEST(ParallelSettings, UnusableValueIsToldAndIgnored)
{
    const std::string map = "A.B;CAT;FS;/a/b;;0;\nC.D;CAT;FS;/c/d;;0;\n";
    scratch_dir plain;
    plain.write("in.map", map);
    const std::string listing = run_trel({"-i", "in.map", "-p", "-d", "A"}, plain.path()).out;
    struct setting_case {
        const char* variable;
        const char* value;
        bool told;
    };
    const std::vector<setting_case> cases = {
        {"TREL_THREADS", "0", true},    {"TREL_THREADS", "-1", true},  {"TREL_THREADS", "abc", true},
        {"TREL_THREADS", "2x", true},   {"TREL_THREADS", " 2", true},  {"TREL_THREADS", "1000", false},
        {"TREL_THREADS", "1", false},   {"TREL_PIECES", "0", true},    {"TREL_PIECES", "x7", true},
        {"TREL_PIECES", "7", false},    {"TREL_PIECES", "", false},
    };
    for (const auto& c : cases) {
        trel_case run = {.name = std::string(c.variable) + "=" + c.value,
                         .files = {{"in.map", map}},
                         .args = {"-i", "in.map", "-p", "-d", "A"},
                         .out = listing};
        run.options.env[c.variable] = c.value;
        if (c.told)
            run.err = std::string("trel: ") + c.variable + "=" + c.value + " is not a number of " +
                      (std::string(c.variable) == "TREL_THREADS" ? "threads" : "pieces") +
                      " from 1 up, and is ignored\n";
        expect_run(run);
    }
}

}  // namespace
