// The threads of the run and the cutting of its work: a pool made once, the
// pieces of a call taken by whoever is free, and the one rule of how many.
#include "parallel.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "console.h"

namespace {

// The processors the run may use, as it began; empty where they cannot be
// told.
const cpu_set_t& allowed_set()
{
    static const cpu_set_t taken = [] {
        cpu_set_t set;
        if (::sched_getaffinity(0, sizeof set, &set) != 0)
            CPU_ZERO(&set);
        return set;
    }();
    return taken;
}

std::size_t allowed_processors()
{
    if (const int n = CPU_COUNT(&allowed_set()); n > 0)
        return static_cast<std::size_t>(n);
    const unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? hw : 1;
}

// The processor worker number `worker` (from 0) starts on: an allowed one
// after the caller's, the next for each worker, so that each begins on a
// processor of its own. Left to the system, a new thread may be put beside
// the one that made it and stay there for tens of milliseconds, which on
// two processors is most of a run. False where there is no such choice.
bool first_processor(std::size_t worker, cpu_set_t& one)
{
    const cpu_set_t& allowed = allowed_set();
    const int here = ::sched_getcpu();
    const int count = CPU_COUNT(&allowed);
    if (here < 0 || count < 2)
        return false;
    const std::size_t nth = worker % static_cast<std::size_t>(count - 1) + 1;
    CPU_ZERO(&one);
    std::size_t seen = 0;
    for (int step = 1; step <= CPU_SETSIZE; ++step) {
        const int cpu = (here + step) % CPU_SETSIZE;
        if (CPU_ISSET(cpu, &allowed) && cpu != here && ++seen == nth) {
            CPU_SET(cpu, &one);
            return true;
        }
    }
    return false;
}

// A count from the environment: a whole number from 1 up, or 0 where the
// variable is not set. A value that is no such number is told on standard
// error once, and the default stands.
std::size_t count_from_environment(const char* name, const char* meaning)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long n = std::strtoul(value, &end, 10);
    if (*value >= '0' && *value <= '9' && *end == '\0' && errno == 0 && n >= 1)
        return n;
    std::fprintf(stderr, "trel: %s=%s is not a number of %s from 1 up, and is ignored\n", name, value, meaning);
    return 0;
}

struct settings {
    std::size_t threads;  // that take pieces, the caller's among them
    std::size_t pieces;   // forced by TREL_PIECES, or 0
};

const settings& run_settings()
{
    static const settings taken = [] {
        settings s{allowed_processors(), 0};
        if (const std::size_t cap = count_from_environment("TREL_THREADS", "threads"); cap != 0 && cap < s.threads)
            s.threads = cap;
        s.pieces = count_from_environment("TREL_PIECES", "pieces");
        return s;
    }();
    return taken;
}

// The smallest piece of each kind that pays for handing it to a thread.
std::size_t smallest_piece(work_kind kind)
{
    switch (kind) {
    case work_kind::text_bytes:
        return std::size_t(256) << 10;
    case work_kind::entries:
        return 8192;
    case work_kind::tree_entries:
        return 16384;
    case work_kind::tree_subtrees:
        // Subtrees differ much in size: many to a piece even out.
        return 16;
    }
    return 1;
}

}  // namespace

void take_parallel_settings()
{
    run_settings();
#ifdef M_ARENA_MAX
    // A thread's first allocation takes an arena of its own, with up to
    // 64 MiB of address space: under a limit of it the threads share one,
    // so that a run one thread fits is fitted by all.
    struct rlimit limit;
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        mallopt(M_ARENA_MAX, 1);
#endif
}

std::size_t pieces_for(work_kind kind, std::size_t units)
{
    if (orv_debugfd != nullptr || units <= 1)
        return 1;
    const settings& s = run_settings();
    if (s.pieces != 0)
        return std::min(s.pieces, units);
    return std::clamp<std::size_t>(units / smallest_piece(kind), 1, s.threads);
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
    std::size_t finished = 0;  // under the pool's lock
    std::size_t users = 0;     // workers in it, under the pool's lock

    // Runs pieces until none is left; the number run.
    std::size_t take_pieces()
    {
        std::size_t ran = 0;
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1), ++ran) {
            try {
                work(i);
            } catch (...) {
                failure[i] = std::current_exception();
            }
        }
        return ran;
    }
};

// Threads made as the work in pieces first needs them, and kept asleep
// until the next: a new thread can take milliseconds to be given a
// processor, and a run of few pieces spares the room of the rest. They
// take no signal sent to the process: the run's own thread handles those,
// so that holding them off there (while a file comes into being) holds
// them off for the process.
class worker_pool {
public:
    static worker_pool& get()
    {
        // Never destroyed: the workers may still be asleep as the process
        // ends.
        static worker_pool* pool = new worker_pool;
        return *pool;
    }

    // Runs the job's pieces here and on the workers; returns once all have
    // run and no worker is in it.
    void run(job& j)
    {
        grow(std::min(j.count, run_settings().threads) - 1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_.push_back(&j);
        }
        more_.notify_all();
        const std::size_t ran = j.take_pieces();
        std::unique_lock<std::mutex> lock(mutex_);
        j.finished += ran;
        open_.erase(std::find(open_.begin(), open_.end(), &j));
        done_.wait(lock, [&] { return j.users == 0 && j.finished == j.count; });
    }

private:
    // Makes workers until there are `count`, or no more can be had: the
    // pieces are then taken by fewer.
    void grow(std::size_t count)
    {
        std::lock_guard<std::mutex> lock(grow_mutex_);
        if (made_ >= count || failed_)
            return;
        // All but those a thread's own fault raises, which must reach it.
        sigset_t held, old;
        sigfillset(&held);
        for (int sig : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
            sigdelset(&held, sig);
        // Inherited by the workers.
        pthread_sigmask(SIG_BLOCK, &held, &old);
        for (; made_ < count; ++made_) {
            cpu_set_t one;
            const bool placed = first_processor(made_, one);
            // A processor taken away meanwhile is left to the system.
            if (!start_worker(placed ? &one : nullptr) && (!placed || !start_worker(nullptr))) {
                failed_ = true;
                break;
            }
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }

    // Starts a worker, on processor `one` where it is given (widened again
    // to all the run's processors as it starts); false where it cannot.
    bool start_worker(const cpu_set_t* one)
    {
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0)
            return false;
        // The pieces need little stack; the default would reserve
        // megabytes of address space a thread, which a run held to a
        // limit of it may not have.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        pthread_attr_setstacksize(&attr, std::size_t(256) << 10);
#endif
        pthread_t thread;
        int err = one != nullptr ? pthread_attr_setaffinity_np(&attr, sizeof *one, one) : 0;
        if (err == 0)
            err = pthread_create(&thread, &attr, &worker_pool::start, this);
        pthread_attr_destroy(&attr);
        if (err != 0)
            return false;
        pthread_detach(thread);
        return true;
    }

    // The oldest open job with a piece left, or null; under the lock.
    job* open_job() const
    {
        for (job* j : open_)
            if (j->next.load() < j->count)
                return j;
        return nullptr;
    }

    static void* start(void* pool)
    {
        if (CPU_COUNT(&allowed_set()) > 1)
            pthread_setaffinity_np(pthread_self(), sizeof(cpu_set_t), &allowed_set());
        static_cast<worker_pool*>(pool)->work();
        return nullptr;
    }

    void work()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            job* j = nullptr;
            more_.wait(lock, [&] { return (j = open_job()) != nullptr; });
            ++j->users;
            lock.unlock();
            const std::size_t ran = j->take_pieces();
            lock.lock();
            j->finished += ran;
            if (--j->users == 0)
                done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable more_;  // a job was opened
    std::condition_variable done_;  // a worker left a job
    std::vector<job*> open_;        // the jobs with pieces, the oldest first
    std::mutex grow_mutex_;
    std::size_t made_ = 0;  // workers, under grow_mutex_
    bool failed_ = false;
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
    // On one thread everything is done here, in order.
    if (count > 1 && run_settings().threads > 1)
        worker_pool::get().run(j);
    else
        j.take_pieces();
    for (auto& caught : j.failure)
        if (caught)
            std::rethrow_exception(caught);
}
