#include "parallel.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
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

namespace {

// One call of run_pieces: its pieces are taken one at a time by the caller
// and by any worker that is free, until none is left.
struct job {
    job(std::size_t pieces, const std::function<void(std::size_t)>& piece_work)
        : count(pieces), work(piece_work), failure(pieces)
    {
    }
    const std::size_t count;
    const std::function<void(std::size_t)>& work;
    std::vector<std::exception_ptr> failure;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::atomic<std::uint32_t> complete{0};
    std::size_t users = 0;  // workers in it, under the pool's lock

    void run(std::size_t i)
    {
        try {
            work(i);
        } catch (...) {
            failure[i] = std::current_exception();
        }
        if (finished.fetch_add(1) + 1 == count) {
            complete.store(1);
            complete.notify_all();
        }
    }
    void take_pieces()
    {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1))
            run(i);
    }
};

// Threads made once for the whole run and kept waiting for pieces: a new
// thread can take milliseconds to be given a processor of its own, a
// waiting one wakes within microseconds. They take no signal sent to the
// process: the run's own thread handles those, so that holding them off
// there (while a file comes into being) holds them off for the process.
class worker_pool {
public:
    static worker_pool& get()
    {
        // Never destroyed: the workers may still be waiting as the process
        // ends.
        static worker_pool* pool = new worker_pool(processors() - 1);
        return *pool;
    }

    void open(job& j)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_.push_back(&j);
        }
        opened_.fetch_add(1);
        more_.notify_all();
    }

    // Waits until every piece of the job has run and no worker is in it.
    void close(job& j)
    {
        j.complete.wait(0);
        std::unique_lock<std::mutex> lock(mutex_);
        open_.erase(std::find(open_.begin(), open_.end(), &j));
        left_.wait(lock, [&] { return j.users == 0; });
    }

private:
    explicit worker_pool(std::size_t count)
    {
        // All but those a thread's own fault raises, which must reach it.
        sigset_t held, old;
        sigfillset(&held);
        for (int sig : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
            sigdelset(&held, sig);
        // Inherited by the workers.
        pthread_sigmask(SIG_BLOCK, &held, &old);
        // Each worker is started on a processor of its own: a new thread
        // waits on its maker's processor until the system moves it, which
        // can take milliseconds. It may then go where the system sends it.
        std::vector<int> others;
        if (::sched_getaffinity(0, sizeof allowed_, &allowed_) == 0) {
            const int here = ::sched_getcpu();
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &allowed_) && cpu != here)
                    others.push_back(cpu);
        } else {
            CPU_ZERO(&allowed_);
        }
        for (std::size_t i = 0; i < count; ++i) {
            pthread_attr_t attr;
            if (pthread_attr_init(&attr) != 0)
                break;
            if (!others.empty()) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(others[i % others.size()], &one);
                pthread_attr_setaffinity_np(&attr, sizeof one, &one);
            }
            pthread_t thread;
            const int err = pthread_create(&thread, &attr, &worker_pool::start, this);
            pthread_attr_destroy(&attr);
            // No more threads to be had: the pieces are taken by fewer.
            if (err != 0)
                break;
            pthread_detach(thread);
            ++made_;
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        // Given a processor once now, each then waits where it wakes soon.
        started_.wait_until_count(made_);
    }

    // The newest open job with a piece left, or null; under the lock.
    job* open_job() const
    {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            if ((*it)->next.load() < (*it)->count)
                return *it;
        }
        return nullptr;
    }

    static void* start(void* pool)
    {
        static_cast<worker_pool*>(pool)->work();
        return nullptr;
    }

    void work()
    {
        if (CPU_COUNT(&allowed_) > 0)
            ::sched_setaffinity(0, sizeof allowed_, &allowed_);
        started_.arrive();
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            job* j = open_job();
            if (j == nullptr) {
                // A job opened soon after the last is seen without a wake-up:
                // a worker put to sleep can take milliseconds to be given a
                // processor again, longer than many a piece takes.
                const std::uint64_t last = opened_.load();
                lock.unlock();
                const auto until = std::chrono::steady_clock::now() + spin_time;
                for (unsigned n = 0; opened_.load() == last; ++n) {
                    if (n % 64 == 0 && std::chrono::steady_clock::now() > until)
                        break;
                    pause();
                }
                lock.lock();
                more_.wait(lock, [&] { return (j = open_job()) != nullptr; });
            }
            ++j->users;
            lock.unlock();
            j->take_pieces();
            lock.lock();
            if (--j->users == 0)
                left_.notify_all();
        }
    }

    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    // The workers that have begun.
    struct counter {
        std::atomic<std::size_t> count{0};
        void arrive()
        {
            count.fetch_add(1);
            count.notify_all();
        }
        void wait_until_count(std::size_t n)
        {
            for (std::size_t c = count.load(); c < n; c = count.load())
                count.wait(c);
        }
    };

    std::mutex mutex_;
    std::condition_variable more_;  // a job was opened
    std::condition_variable left_;  // a worker left a job
    std::vector<job*> open_;        // the jobs with pieces, the newest last
    std::atomic<std::uint64_t> opened_{0};  // jobs opened so far
    static constexpr std::chrono::microseconds spin_time{2000};
    std::size_t made_ = 0;
    counter started_;
    cpu_set_t allowed_;  // the processors of the process
};

}  // namespace

void run_pieces(std::size_t count, const std::function<void(std::size_t)>& work)
{
    // Restored however the work ends.
    struct new_handler_aside {
        std::new_handler kept = std::set_new_handler(nullptr);
        ~new_handler_aside() { std::set_new_handler(kept); }
    } aside;
    job j(count, work);
    if (count > 0) {
        // The first piece is the caller's.
        j.next.store(1);
        // On one processor everything is done here, in order.
        const bool shared = processors() > 1 && count > 1;
        if (shared)
            worker_pool::get().open(j);
        j.run(0);
        j.take_pieces();
        if (shared)
            worker_pool::get().close(j);
    }
    for (auto& caught : j.failure)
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

void run_in_order(std::size_t count, std::size_t ahead, const std::function<void(std::size_t)>& make,
                  const std::function<void(std::size_t)>& take)
{
    if (ahead == 0)
        ahead = 1;
    // Per piece: 0 while not made, 1 once made, 2 where its make threw.
    std::vector<std::atomic<std::uint32_t>> made(count);
    std::vector<std::exception_ptr> failure(count);
    std::atomic<std::size_t> next{0};   // the next piece to make
    std::atomic<std::size_t> taken{0};  // pieces taken so far
    std::atomic<std::uint32_t> stopped{0};
    // Makes the next piece if there is one that may be made now; false when
    // there is none to make, or it must wait for the takes, in `wait_for`.
    auto make_one = [&](std::size_t& wait_for) {
        std::size_t k = next.load();
        for (;;) {
            if (k >= count || stopped.load() != 0)
                return false;
            if (k >= taken.load() + ahead) {
                wait_for = k;
                return false;
            }
            if (next.compare_exchange_weak(k, k + 1))
                break;
        }
        std::uint32_t state = 1;
        try {
            make(k);
        } catch (...) {
            failure[k] = std::current_exception();
            state = 2;
        }
        made[k].store(state);
        made[k].notify_all();
        return true;
    };
    // The makers wait on the takes: a stop shows there as all taken.
    auto stop = [&] {
        stopped.store(1);
        taken.store(count);
        taken.notify_all();
    };
    const std::size_t lanes = std::min(count, processors());
    run_pieces(lanes, [&](std::size_t lane) {
        if (lane != 0) {
            for (;;) {
                std::size_t wait_for = SIZE_MAX;
                if (make_one(wait_for))
                    continue;
                if (wait_for == SIZE_MAX)
                    return;
                // Until the takes let the piece be made, or the work stops.
                for (std::size_t t = taken.load(); wait_for >= t + ahead; t = taken.load())
                    taken.wait(t);
            }
        }
        try {
            for (std::size_t k = 0; k < count; ++k) {
                for (std::size_t wait_for; made[k].load() == 0;) {
                    if (!make_one(wait_for))
                        made[k].wait(0);
                }
                if (made[k].load() == 2)
                    break;
                take(k);
                taken.store(k + 1);
                taken.notify_all();
            }
        } catch (...) {
            stop();
            throw;
        }
        stop();
    });
    for (auto& caught : failure)
        if (caught)
            std::rethrow_exception(caught);
}
