#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(Parallel, PiecesFollowTheSizeAndNeverExceedTheProcessors)
{
    EXPECT_EQ(parallel_pieces(0, 1000), 1u);
    EXPECT_EQ(parallel_pieces(999, 1000), 1u);
    EXPECT_GE(parallel_pieces(1u << 30, 1), 1u);
    EXPECT_LE(parallel_pieces(1u << 30, 1), parallel_pieces(1u << 31, 1));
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

TEST(Parallel, BothHalvesRunAndTheFirstsExceptionWins)
{
    int a = 0, b = 0;
    run_together([&] { a = 1; }, [&] { b = 2; });
    EXPECT_EQ(a + b, 3);
    EXPECT_THROW(run_together([] { throw std::logic_error("first"); }, [] { throw std::runtime_error("second"); }),
                 std::logic_error);
}

TEST(Parallel, EachIndexRunsOnceOnAtMostTheThreadsAsked)
{
    for (std::size_t threads : {1u, 2u, 64u}) {
        std::vector<std::atomic<int>> runs(1000);
        run_each(runs.size(), threads, [&](std::size_t i) { ++runs[i]; });
        for (auto& r : runs)
            EXPECT_EQ(r.load(), 1);
    }
    run_each(0, 4, [](std::size_t) { FAIL(); });
    try {
        run_each(100, 8, [](std::size_t i) {
            if (i == 17 || i == 60)
                throw std::runtime_error(std::to_string(i));
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "17");
    }
}

// The first piece is the caller's, where it may report; the rest go to
// whichever thread is free, however the calls nest.
TEST(Parallel, TheFirstPieceRunsOnTheCallingThread)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::thread::id first_ran_on;
    run_together([&] { first_ran_on = std::this_thread::get_id(); }, [] {});
    EXPECT_EQ(first_ran_on, caller);
    run_pieces(5, [&](std::size_t i) {
        if (i == 0)
            first_ran_on = std::this_thread::get_id();
    });
    EXPECT_EQ(first_ran_on, caller);
}

TEST(Parallel, NestedCallsRunEveryPieceOnce)
{
    std::vector<std::atomic<int>> beside(300), inner(64);
    run_together(
        [&] {
            // The map's pieces while the table is read beside them.
            run_pieces(200, [&](std::size_t i) { ++beside[i]; });
        },
        [&] { run_pieces(100, [&](std::size_t i) { ++beside[200 + i]; }); });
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
