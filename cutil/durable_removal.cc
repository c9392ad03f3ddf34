// The records of what a signal that ends the run removes, the handler that
// removes them, and the holding off of the signals while they change.
#include "durable_removal.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

durable_removal* removals = nullptr;
durable_removal* free_removals = nullptr;  // those let go

extern "C" void end_by_signal(int sig)
{
    remove_durable_files();
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

}  // namespace

signals_held::signals_held()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : cleanup_signals)
        sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
}

signals_held::~signals_held()
{
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

durable_removal* take_removal(const std::string& path, bool placed, dev_t dev, ino_t ino)
{
    durable_removal* r = free_removals;
    if (r != nullptr) {
        free_removals = r->next_free;
    } else {
        r = new durable_removal;
        r->next = removals;
        removals = r;
    }
    r->path = path;
    r->placed = placed;
    r->dev = dev;
    r->ino = ino;
    return r;
}

void unlink_armed(const durable_removal& r)
{
    if (!r.armed)
        return;
    if (!r.placed) {
        ::unlink(r.path.c_str());
        return;
    }
    struct stat st;
    if (::lstat(r.path.c_str(), &st) == 0 && st.st_dev == r.dev && st.st_ino == r.ino)
        ::unlink(r.path.c_str());
}

void disarm(durable_removal*& r)
{
    if (r == nullptr)
        return;
    r->armed = 0;
    r->next_free = free_removals;
    free_removals = r;
    r = nullptr;
}

void remove_durable_files_on_signals()
{
    struct sigaction action = {};
    action.sa_handler = end_by_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int sig : cleanup_signals)
        sigaddset(&action.sa_mask, sig);
    for (int sig : cleanup_signals) {
        // nohup and background jobs ignore some on purpose.
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(sig, &action, nullptr);
    }
}

void remove_durable_files()
{
    for (const durable_removal* r = removals; r != nullptr; r = r->next)
        unlink_armed(*r);
}

void keep_durable_files()
{
    signals_held held;
    for (durable_removal* r = removals; r != nullptr; r = r->next) {
        if (r->placed && r->armed) {
            durable_removal* kept = r;
            disarm(kept);
        }
    }
}
