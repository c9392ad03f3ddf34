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

TEST(Parallel, InOrderTakesEachMadePieceOnTheCallingThreadInOrder)
{
    const std::thread::id caller = std::this_thread::get_id();
    for (std::size_t ahead : {1u, 3u, 64u}) {
        const std::size_t count = 500;
        std::vector<std::atomic<int>> made(count);
        std::atomic<std::size_t> taken{0};
        std::atomic<bool> too_early{false};
        std::vector<std::size_t> order;
        bool off_caller = false;
        run_in_order(
            count, ahead,
            [&](std::size_t k) {
                if (k >= taken.load() + ahead)
                    too_early = true;
                ++made[k];
            },
            [&](std::size_t k) {
                off_caller |= std::this_thread::get_id() != caller;
                EXPECT_EQ(made[k].load(), 1) << k;
                order.push_back(k);
                ++taken;
            });
        EXPECT_FALSE(too_early.load()) << ahead;
        EXPECT_FALSE(off_caller);
        ASSERT_EQ(order.size(), count);
        for (std::size_t k = 0; k < count; ++k) {
            EXPECT_EQ(order[k], k);
            EXPECT_EQ(made[k].load(), 1);
        }
    }
    run_in_order(0, 4, [](std::size_t) { FAIL(); }, [](std::size_t) { FAIL(); });
}

TEST(Parallel, InOrderStopsAtTheFirstFailure)
{
    struct failing {
        std::size_t make_at, take_at;
        const char* thrown;
        std::size_t takes;  // the takes that ran, the failing one counted
    };
    const failing cases[] = {
        {5, SIZE_MAX, "make 5", 5},
        {0, SIZE_MAX, "make 0", 0},
        {SIZE_MAX, 3, "take 3", 4},
        {7, 3, "take 3", 4},
        {2, 6, "make 2", 2},
        {SIZE_MAX, 99, "take 99", 100},
    };
    for (const failing& c : cases) {
        std::atomic<std::size_t> takes{0};
        try {
            run_in_order(
                100, 4,
                [&](std::size_t k) {
                    if (k == c.make_at)
                        throw std::runtime_error("make " + std::to_string(k));
                },
                [&](std::size_t k) {
                    ++takes;
                    if (k == c.take_at)
                        throw std::runtime_error("take " + std::to_string(k));
                });
            ADD_FAILURE() << "no exception for " << c.thrown;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.thrown);
        }
        EXPECT_EQ(takes.load(), c.takes) << c.thrown;
    }
}
