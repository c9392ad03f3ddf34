#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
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
