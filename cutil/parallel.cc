#include "parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::size_t processors()
{
    static const std::size_t count = [] {
        std::size_t n = 1;
        cpu_set_t set;
        if (::sched_getaffinity(0, sizeof set, &set) == 0)
            n = static_cast<std::size_t>(CPU_COUNT(&set));
        else if (unsigned hw = std::thread::hardware_concurrency(); hw > 0)
            n = hw;
        if (const char* cap = std::getenv("TREL_THREADS"); cap != nullptr && *cap != '\0') {
            char* end = nullptr;
            unsigned long value = std::strtoul(cap, &end, 10);
            if (*end == '\0' && value >= 1 && value < n)
                n = value;
        }
        return n < 1 ? std::size_t{1} : n;
    }();
    return count;
}

}  // namespace

std::size_t parallel_pieces(std::size_t size, std::size_t min_piece)
{
    if (min_piece == 0)
        min_piece = 1;
    std::size_t pieces = size / min_piece;
    if (pieces > processors())
        pieces = processors();
    return pieces < 1 ? 1 : pieces;
}

void run_pieces(std::size_t count, const std::function<void(std::size_t)>& work)
{
    std::vector<std::exception_ptr> failure(count);
    // Restored however the work ends.
    struct new_handler_aside {
        std::new_handler kept = std::set_new_handler(nullptr);
        ~new_handler_aside() { std::set_new_handler(kept); }
    } aside;
    auto run = [&](std::size_t i) {
        try {
            work(i);
        } catch (...) {
            failure[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    std::size_t next = 1;
    // On one processor everything is done here, in order.
    if (processors() > 1 && count > 1) {
        threads.reserve(count - 1);
        try {
            for (; next < count; ++next)
                threads.emplace_back(run, next);
        } catch (const std::system_error&) {
            // No more threads to be had: the rest is done here, one after another.
        } catch (const std::bad_alloc&) {
            // Nor the storage for one.
        }
    }
    if (count > 0)
        run(0);
    for (std::size_t i = next; i < count; ++i)
        run(i);
    for (auto& thread : threads)
        thread.join();
    for (auto& caught : failure)
        if (caught)
            std::rethrow_exception(caught);
}

void run_together(const std::function<void()>& first, const std::function<void()>& second)
{
    run_pieces(2, [&](std::size_t i) {
        if (i == 0)
            first();
        else
            second();
    });
}

void run_each(std::size_t count, std::size_t threads, const std::function<void(std::size_t)>& work)
{
    std::vector<std::exception_ptr> failure(count);
    std::atomic<std::size_t> next{0};
    run_pieces(std::min({count, threads, processors()}), [&](std::size_t) {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                failure[i] = std::current_exception();
            }
        }
    });
    for (auto& caught : failure)
        if (caught)
            std::rethrow_exception(caught);
}
