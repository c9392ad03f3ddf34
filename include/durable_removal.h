// What the run removes of the files it made when a signal ends it, or when
// it fails after a file is in place: one record per file, in a list that a
// signal handler may walk, and the holding off of those signals while a
// file comes into being under a name.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <string>

// The signals that end a run with clean-up: the run removes what its durable
// files have made, then ends by the signal. A file comes into being under a
// name with them held off.
inline constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// A file to remove. The records live to the end of the process; they change
// only with the signals held, and a record let go serves the next file.
struct durable_removal {
    std::string path;
    volatile sig_atomic_t armed = 0;
    bool placed = false;  // a linked file: removed only while it is still ours
    dev_t dev = 0;
    ino_t ino = 0;
    durable_removal* next = nullptr;
    durable_removal* next_free = nullptr;
};

// Holds the cleanup signals off for its lifetime. The threads of the
// parallel unit take no signal, so holding them on this one is enough.
class signals_held {
public:
    signals_held();
    ~signals_held();
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
    sigset_t old_;
};

// A record for `path`, not armed yet; called with the signals held. A placed
// file is removed only while `dev` and `ino` still name it.
durable_removal* take_removal(const std::string& path, bool placed, dev_t dev = 0, ino_t ino = 0);
// Unlinks the file of an armed record; safe in a signal handler.
void unlink_armed(const durable_removal& r);
// Lets the record go and clears `r`; called with the signals held.
void disarm(durable_removal*& r);

// Makes the cleanup signals remove what the durable files have made, then
// end the run as the signal would have. A signal ignored when the run
// started stays ignored.
void remove_durable_files_on_signals();
// Removes every temporary file, and every linked file not kept while it is
// still the file this run wrote. Safe in a signal handler.
void remove_durable_files();
// The run has ended as it should: the linked files stay.
void keep_durable_files();
