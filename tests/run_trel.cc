#include "run_trel.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace {

void remove_tree(const std::string& path)
{
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            std::string child = path + "/" + name;
            struct stat st;
            if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                remove_tree(child);
            else
                unlink(child.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

// Large texts are compared whole and the first difference named: a line
// diff of megabytes would take longer than the run.
void expect_same_text(const std::string& actual, const std::string& expected, const char* what)
{
    const std::size_t whole = 64 * 1024;
    if (actual.size() < whole && expected.size() < whole) {
        EXPECT_EQ(actual, expected) << what;
        return;
    }
    const std::size_t shorter = std::min(actual.size(), expected.size());
    const std::size_t at = std::mismatch(actual.begin(), actual.begin() + shorter, expected.begin()).first -
                           actual.begin();
    EXPECT_TRUE(actual == expected) << what << " of " << actual.size() << " bytes, expected " << expected.size()
                                    << ", first differs at byte " << at << ": \""
                                    << actual.substr(at, 200) << "\" instead of \"" << expected.substr(at, 200)
                                    << "\"";
}

}  // namespace

std::vector<std::string> names_in(const std::string& path)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}


scratch_dir::scratch_dir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/trel-test-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = templ;
}

scratch_dir::~scratch_dir()
{
    remove_tree(path_);
}

void scratch_dir::write(const std::string& name, const std::string& content) const
{
    std::ofstream f(file(name), std::ios::binary);
    f << content;
}

std::string each_line(const std::string& text, const std::function<std::string(const std::string&)>& change)
{
    std::string result;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t newline = text.find('\n', at);
        const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
        result += change(text.substr(at, end - at));
        at = end;
    }
    return result;
}

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string scratch_dir::read(const std::string& name) const
{
    return slurp(file(name));
}

bool scratch_dir::exists(const std::string& name) const
{
    return access(file(name).c_str(), F_OK) == 0;
}

std::vector<std::string> scratch_dir::list() const
{
    return names_in(path_);
}

std::vector<std::string> wrapper_words()
{
    std::vector<std::string> words;
    if (const char* wrapper = std::getenv("TREL_WRAPPER")) {
        std::istringstream in(wrapper);
        for (std::string w; in >> w;)
            words.push_back(w);
    }
    return words;
}

bool wrapped_run()
{
    return !wrapper_words().empty();
}

std::optional<std::vector<std::string>> as_ordinary_user()
{
    if (::geteuid() != 0)
        return std::vector<std::string>{};
    if (::access("/usr/bin/setpriv", X_OK) != 0)
        return std::nullopt;
    const std::string id = std::to_string(ordinary_uid);
    return std::vector<std::string>{"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
}

void give_to_ordinary_user(const scratch_dir& dir)
{
    if (::geteuid() != 0)
        return;
    ASSERT_EQ(::chown(dir.path().c_str(), ordinary_uid, ordinary_uid), 0);
    for (const std::string& name : dir.list())
        ASSERT_EQ(::lchown(dir.file(name).c_str(), ordinary_uid, ordinary_uid), 0) << name;
}

trel_process::trel_process(const std::vector<std::string>& args, const std::string& dir,
                           const run_options& options)
{
    std::map<std::string, std::string> env = {
        {"PATH", "/usr/bin:/bin"},
        {"LANG", "C"},
    };
    if (options.catalog)
        env["ORVHOME"] = TREL_BUILD_DIR;
    // A suite run with its threads capped, or its work cut into pieces,
    // does so for every run of trel in it.
    for (const char* name : {"TREL_THREADS", "TREL_PIECES"})
        if (const char* value = std::getenv(name))
            env[name] = value;
    for (const auto& [k, v] : options.env)
        env[k] = v;
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : env)
        env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_strings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argv_strings = options.wrapper;
    for (auto& w : wrapper_words())
        argv_strings.push_back(w);
    argv_strings.push_back(options.program.empty() ? TREL_BINARY : options.program);
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argv_strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    char out_name[] = "/tmp/trel-out-XXXXXX";
    char err_name[] = "/tmp/trel-err-XXXXXX";
    out_fd_ = mkstemp(out_name);
    err_fd_ = mkstemp(err_name);
    out_name_ = out_name;
    err_name_ = err_name;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_fd_, 1);
    posix_spawn_file_actions_adddup2(&actions, options.merge_err ? out_fd_ : err_fd_, 2);
    // The mask is the process's own: set for the spawn alone.
    const mode_t tests_mask = options.umask ? ::umask(*options.umask) : 0;
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    if (options.umask)
        ::umask(tests_mask);
    posix_spawn_file_actions_destroy(&actions);
}

trel_process::~trel_process()
{
    if (pid_ > 0 && status_ < 0) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) {
        close(out_fd_);
        close(err_fd_);
        unlink(out_name_.c_str());
        unlink(err_name_.c_str());
    }
}

bool trel_process::wait_stopped()
{
    if (pid_ <= 0 || status_ >= 0)
        return false;
    int wstatus = 0;
    while (waitpid(pid_, &wstatus, WUNTRACED) < 0) {
        if (errno != EINTR)
            return false;
    }
    if (WIFSTOPPED(wstatus))
        return true;
    status_ = wstatus;
    return false;
}

void trel_process::signal(int sig) const
{
    if (pid_ > 0 && status_ < 0)
        ::kill(pid_, sig);
}

trel_result trel_process::wait()
{
    trel_result result;
    if (pid_ > 0) {
        while (status_ < 0) {
            int wstatus = 0;
            if (waitpid(pid_, &wstatus, 0) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            status_ = wstatus;
        }
        if (status_ >= 0)
            result.status = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    result.out = slurp(out_name_);
    result.err = slurp(err_name_);
    return result;
}

trel_result run_trel(const std::vector<std::string>& args, const std::string& dir,
                     const run_options& options)
{
    return trel_process(args, dir, options).wait();
}

void expect_run(const trel_case& c)
{
    scratch_dir dir;
    {
        SCOPED_TRACE(c.name);
        for (const std::string& d : c.dirs)
            ASSERT_EQ(mkdir(dir.file(d).c_str(), 0755), 0) << d;
        for (const auto& [name, target] : c.links)
            ASSERT_EQ(symlink(target.c_str(), dir.file(name).c_str()), 0) << name;
        for (const auto& [name, content] : c.files)
            dir.write(name, content);
        if (c.prepare) {
            c.prepare(dir);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    expect_outcome(c, run_trel(c.args, dir.path(), c.options), dir);
}

trel_case as_run(const map_run& c)
{
    trel_case run{c.name, {{"in.map", c.map}}, joined({"-i", c.input}, c.args), c.out, c.err, c.status};
    run.files.insert(run.files.end(), c.files.begin(), c.files.end());
    if (c.written) {
        run.results = {{"out.map", c.written}};
    } else {
        std::vector<std::string> names;
        for (const auto& [name, content] : run.files)
            names.push_back(name);
        std::sort(names.begin(), names.end());
        run.listings = {{".", names}};
    }
    return run;
}

void expect_runs(const std::vector<trel_case>& cases)
{
    for (const trel_case& c : cases)
        expect_run(c);
}

void expect_runs(std::vector<trel_case> cases, const run_options& options)
{
    for (trel_case& c : cases) {
        c.options = options;
        expect_run(c);
    }
}

void expect_runs(const std::vector<map_run>& cases)
{
    for (const map_run& c : cases)
        expect_run(as_run(c));
}

void PrintTo(const map_run& c, std::ostream* os)
{
    *os << c.name;
}

void expect_outcome(const trel_case& c, const trel_result& r, const scratch_dir& dir)
{
    SCOPED_TRACE(c.name);
    expect_same_text(r.out, c.out, "standard output");
    expect_same_text(r.err, c.err, "standard error");
    EXPECT_EQ(r.status, c.status);
    for (const auto& [name, content] : c.results) {
        if (content) {
            EXPECT_TRUE(dir.exists(name)) << name;
            expect_same_text(dir.read(name), *content, name.c_str());
        } else {
            EXPECT_FALSE(dir.exists(name)) << name;
        }
    }
    for (const auto& [name, names] : c.listings)
        EXPECT_EQ(names_in(dir.file(name)), names) << name;
}

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& rest)
{
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

std::vector<std::string> shell_wrapper(const std::string& command)
{
    return {"/bin/sh", "-c", command};
}

std::string banner(const std::string& text)
{
    std::string blanks(86, ' ');
    return blanks + "\n  ** " + text + " **  \n" + blanks + "\n";
}

const std::string help_hint = "\nFM0022(I) For help: trel -h\n\n";

const std::string full_usage =
    "\n"
    "FM0009(I) Usage:\n\n"
    "To make changes to entries:\n"
    "trel [-c catalog] [-d DSN] [-D DSN] [-f filename] [-F filename]\n"
    "\t[-g n] [-G n] -i File_Map1 [-o File_Map2] [-n|-p|-P]\n"
    "\t[-t type] [-T type]\n"
    "\n"
    "To erase entries:\n"
    "trel [-c catalog] [-d DSN] -e [-f filename] [-g n] -i File_Map1\n"
    "\t[-o File_Map2] [-p] [-t type]\n"
    "\n"
    "To make changes using a VSAM table:\n"
    "trel -i File_Map1 [-o File_Map2] [-p|-P]\n"
    "\t{-V VSAM_Table | -v VSAM_Table}\n"
    "\n"
    "To make changes using a GDG table:\n"
    "trel -i File_Map1 -N GDG_Table [-o File_Map2] [-p|-P]\n"
    "\n"
    "To make changes using a Record Descriptor table:\n"
    "trel -i File_Map1 [-o File_Map2] [-p|-P] -r Record_Descriptor_Table\n"
    "\t-R Directory_Pathname\n"
    "\n"
    "To perform directory/file integrity check:\n"
    "trel -i File_Map1 -K [-x|-y]\n"
    "\n";

// What --help prints.
const std::string long_help =
    "Usage:\n"
    "  trel -i File_Map1 [-o File_Map2] [-n] [-p] [-P] [-t type] [-c catalog]\n"
    "       [-d DSN] [-f filename] [-g n] [-T type] [-C catalog] [-D DSN]\n"
    "       [-F filename] [-G n]\n"
    "  trel -i File_Map1 [-o File_Map2] -e [-n] [-p] [-t type] [-c catalog]\n"
    "       [-d DSN] [-f filename] [-g n]\n"
    "  trel -i File_Map1 [-o File_Map2] [-p] [-P] {-V VSAM_Table | -v VSAM_Table}\n"
    "  trel -i File_Map1 [-o File_Map2] [-p] [-P] -N GDG_Table\n"
    "  trel -i File_Map1 [-o File_Map2] [-p] [-P] -r Record_Descriptor_Table\n"
    "       -R Directory_Pathname\n"
    "  trel -i File_Map1 -K [-x] [-y]\n"
    "  trel -h | --help | --version\n"
    "Every form also takes -a, -h and -w.\n"
    "\n"
    "List, change and erase the entries of a File_Map, bring them in line with VSAM,\n"
    "GDG and record descriptor tables, and check that the mapped paths form a\n"
    "consistent tree. The input map is never changed: a run that changes entries\n"
    "writes the new map to the name that -o gives, which must not exist yet.\n"
    "\n"
    "Files:\n"
    "  -i File_Map1     the input File_Map (required)\n"
    "  -o File_Map2     the output File_Map, written last; refused when it exists\n"
    "\n"
    "FILTER: select entries, then list, change or erase them\n"
    "  -t type          select by class: FS, VS, GDG or LIB (libraries only by LIB)\n"
    "  -c catalog       select where the catalog contains the text\n"
    "  -d DSN           select where the dataset name contains the text\n"
    "  -f filename      select where the mapped path name contains the text\n"
    "  -g n             select where the GDG number is exactly n\n"
    "  -T type          new type: FS, VS, GDG or LIB\n"
    "  -C catalog       new catalog\n"
    "  -D DSN           new dataset name, a template of the old name's parts\n"
    "  -F filename      new mapped path name, a template of the old names' parts\n"
    "  -G n             new GDG number, below 100\n"
    "  -e               erase the selected entries instead of changing them\n"
    "  -n               list the selected dataset names with their GDG numbers\n"
    "\n"
    "VSAM, VSAM_CEDA: make the entries that a VSAM file table names VSAM entries\n"
    "  -V VSAM_Table    the table as DFHFCT macro source\n"
    "  -v VSAM_Table    the table as CEDA FILE( and DSNAME( definitions\n"
    "\n"
    "GDG: set generation counts\n"
    "  -N GDG_Table     set the GDG numbers of the plain files that the table names\n"
    "\n"
    "RECORD PROPERTY: write record-property files\n"
    "  -r Record_Descriptor_Table\n"
    "                   write a file for each entry that the table names\n"
    "  -R Directory_Pathname\n"
    "                   the directory that receives the files\n"
    "\n"
    "FILE_CHECK: check that the mapped paths form a consistent tree\n"
    "  -K               report names used as file and directory, or mapped twice\n"
    "  -x               list the directories that the map needs\n"
    "  -y               list the mapped files\n"
    "\n"
    "Output and other options:\n"
    "  -p               list the selected or matching entries before the update\n"
    "  -P               list the modified entries after the update\n"
    "  -h               show the full usage where the usage is printed\n"
    "  -a               debug trace on standard output\n"
    "  -w               accepted, without effect\n"
    "  --help           this help (as the only argument)\n"
    "  --version        the version (as the only argument)\n"
    "\n"
    "Environment:\n"
    "  ORVHOME          the message catalog is $ORVHOME/pack/nlsmsg\n"
    "  NLSPATH          where the catalog nlsmsg is looked for without ORVHOME\n"
    "  LANG, LC_ALL     the catalog's language and the case of templates\n"
    "  TREL_THREADS     at most this many threads; 1 keeps to one\n"
    "  TREL_PIECES      cut all work into this many pieces, for testing\n"
    "\n"
    "Exit status:\n"
    "  0  the action ran to its end (also: no arguments, --help, --version)\n"
    "  1  the map reader left out malformed lines; or a step found no matching\n"
    "     entry and stopped, and no map was written\n"
    "  2  the command line was refused, or a fatal error ended the run: no map\n"
    "     was written, record-property files written before stay\n"
    "\n"
    "See trel(1).\n";

run_options failing(const std::string& rules)
{
    run_options options;
    options.env["LD_PRELOAD"] = TREL_FAULTINJECT;
    options.env["TREL_FAIL"] = rules;
    // The sanitizers' run time wants to be first; here it comes second.
    options.env["ASAN_OPTIONS"] = "verify_asan_link_order=0";
    return options;
}

const std::string no_unnamed_files = "open:EOPNOTSUPP:tmpfile";
