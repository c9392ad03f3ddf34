// Runs build/trel as a process in a scratch directory and captures what it
// printed, its exit status and the files it left.
#pragma once

#include <sys/types.h>

#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct trel_result {
    int status = -1;
    std::string out = "";
    std::string err = "";
};

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // The names in the directory, sorted, without "." and "..".
    std::vector<std::string> list() const;

private:
    std::string path_;
};

struct run_options {
    bool catalog = true;  // ORVHOME names the build's compiled catalog
    std::map<std::string, std::string> env;  // more environment, or overrides
    std::vector<std::string> wrapper;  // a command that runs trel, e.g. /usr/bin/prlimit --as=N
    bool merge_err = false;  // standard error into the file of standard output (r.out)
    std::string program;  // run instead of trel (the tests' own tools)
    std::optional<mode_t> umask;  // the run's file mode creation mask, when not the tests' own
};

// A wrapper that runs trel by a shell command, in which "$0" "$@" stand for
// trel and its arguments: `shell_wrapper("exec \"$0\" \"$@\" >/dev/full")`.
std::vector<std::string> shell_wrapper(const std::string& command);

// Runs trel with the arguments (argv[0] not included) in the directory.
// When the environment of the tests has TREL_WRAPPER (for instance
// "valgrind --error-exitcode=99 -q"), its words run trel; its TREL_THREADS
// is passed on, unless the options set their own.
trel_result run_trel(const std::vector<std::string>& args, const std::string& dir,
                     const run_options& options = {});

// One end-to-end case: the directory before the run, the command line, and
// everything the run must print, end with and leave behind.
struct trel_case {
    std::string name = "";
    std::vector<std::pair<std::string, std::string>> files = {};  // name and content, written before the run
    std::vector<std::string> args = {};
    std::string out = "";
    std::string err = "";
    int status = 0;
    // Files after the run: their content, or nullopt for one that must not exist.
    std::vector<std::pair<std::string, std::optional<std::string>>> results = {};
    std::vector<std::string> dirs = {};  // made before the files are written
    // Directories ("." for the run's own) whose names after the run are exactly these.
    std::vector<std::pair<std::string, std::vector<std::string>>> listings = {};
    std::vector<std::pair<std::string, std::string>> links = {};  // symbolic link and its target
    run_options options = {};
    // What the directory needs beyond the above (hard links, pipes), done last.
    std::function<void(const scratch_dir&)> prepare = {};
};

// Runs the case in a fresh scratch directory and checks all that it names.
void expect_run(const trel_case& c);
// Runs every case of a table, each in a fresh scratch directory.
void expect_runs(const std::vector<trel_case>& cases);
// The same, every case with these options (another program, say).
void expect_runs(std::vector<trel_case> cases, const run_options& options);

// The case most tables hold: trel -i in.map and the words after it on a map,
// what it prints and ends with, and out.map afterwards; without it no file
// is left but in.map and the files written beside it.
struct map_run {
    std::string name;
    std::string map;
    std::vector<std::string> args;  // after -i in.map
    std::string out = "";
    std::string err = "";
    int status = 0;
    std::optional<std::string> written = std::nullopt;
    std::vector<std::pair<std::string, std::string>> files = {};  // beside in.map (a table): name and content
    std::string input = "in.map";  // the name after -i: one that is no map, say
};
trel_case as_run(const map_run& c);
// Runs every case of a table, each in a fresh scratch directory.
void expect_runs(const std::vector<map_run>& cases);
// For suites whose parameter is a case: gtest prints it by its name, and
// INSTANTIATE_TEST_SUITE_P(..., ::testing::ValuesIn(cases), case_name())
// names each test after it.
void PrintTo(const map_run& c, std::ostream* os);
struct case_name {
    template <class Info>
    std::string operator()(const Info& info) const
    {
        return info.param.name;
    }
};
// Checks the result of a run in the directory against what the case names
// for after the run, for runs the test drives itself (trel_process).
void expect_outcome(const trel_case& c, const trel_result& r, const scratch_dir& dir);

// The words of the first list followed by those of the second.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& rest);

// A run of trel that goes on while the test looks at it; one not waited for
// is killed when the object goes.
class trel_process {
public:
    trel_process(const std::vector<std::string>& args, const std::string& dir, const run_options& options = {});
    ~trel_process();
    trel_process(const trel_process&) = delete;
    trel_process& operator=(const trel_process&) = delete;

    pid_t pid() const { return pid_; }
    // Waits until the run stops itself (SIGSTOP) or ends; true when stopped.
    bool wait_stopped();
    void signal(int sig) const;
    trel_result wait();

private:
    pid_t pid_ = -1;
    int status_ = -1;  // the wait status once the run has ended
    int out_fd_ = -1;
    int err_fd_ = -1;
    std::string out_name_;
    std::string err_name_;
};

// Options that run trel under the fault injector with the given rules (see
// faultinject.c for their form).
run_options failing(const std::string& rules);
// The rule that takes unnamed temporary files away, so that the map writer
// falls back on a named one.
extern const std::string no_unnamed_files;

// TREL_WRAPPER is set: the program runs under another (valgrind).
bool wrapped_run();

// Permissions do not bind the superuser: where the tests run as the
// superuser, the words that run trel as the ordinary user ordinary_uid
// (group alike); none where they run as an ordinary user already; nullopt
// where that cannot be done.
inline constexpr uid_t ordinary_uid = 65534;
std::optional<std::vector<std::string>> as_ordinary_user();
// Gives the directory and what is in it to that user, where the tests run
// as the superuser.
void give_to_ordinary_user(const scratch_dir& dir);

// The three-line banner of a message text on standard error.
std::string banner(const std::string& text);

// What a refusal without -h prints after its message: an empty line, the
// help hint and an empty line.
extern const std::string help_hint;
// The full usage (after -h), from the empty line on.
extern const std::string full_usage;
// What --help prints.
extern const std::string long_help;

// The text with each of its lines, newline and all, replaced by what
// change makes of it.
std::string each_line(const std::string& text, const std::function<std::string(const std::string&)>& change);

std::string slurp(const std::string& path);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> names_in(const std::string& path);
