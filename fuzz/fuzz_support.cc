#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "driver.h"
#include "filemap.h"
#include "filemap_reader.h"
#include "filemap_writer.h"
#include "options.h"

namespace {

void remove_contents(const std::string& dir)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            remove_contents(path);
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }
    closedir(d);
}

std::string make_dir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/trel-fuzz-XXXXXX";
    if (mkdtemp(templ.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    // The listings would flood the fuzzer's log.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 1);
        close(null);
    }
    // The catalog of the build, as the tests use it, when there is one.
    if (std::getenv("ORVHOME") == nullptr)
        setenv("ORVHOME", TREL_BUILD_DIR, 1);
    return templ;
}

}  // namespace

void fuzz_write_file(const std::string& path, std::string_view content)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fuzz_fail("cannot write a fixture");
    while (!content.empty()) {
        ssize_t n = write(fd, content.data(), content.size());
        if (n <= 0)
            fuzz_fail("cannot write a fixture");
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    close(fd);
}

namespace {

std::vector<char*> argv_of(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

}  // namespace

void fuzz_clear_dir()
{
    remove_contents(fuzz_dir());
}

const std::string& fuzz_dir()
{
    static const std::string dir = make_dir();
    static const bool cleanup = [] {
        std::atexit([] {
            remove_contents(dir);
            rmdir(dir.c_str());
        });
        return true;
    }();
    (void)cleanup;
    return dir;
}

void fuzz_fail(const char* what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

void fuzz_reset_run()
{
    kvar_command_option = ACTION_NONE;
    kvar_search_option = 0;
    kvar_print_option = 0;
    kvar_delete_option = 0;
    kvar_print_dataset_gdg_option = 0;
    h_fileinput.clear();
    h_fileoutput.clear();
    h_vsamfile_in.clear();
    h_gdgfile_in.clear();
    h_recdescriptor_in.clear();
    h_recordproperty_path.reset();
    for (auto* value : {&h_filter_TYPE, &h_filter_CATALOG, &h_filter_DATASET, &h_filter_FILENAME, &h_filter_GDG,
                        &h_modify_TYPE, &h_modify_CATALOG, &h_modify_DATASET, &h_modify_FILENAME, &h_modify_GDG})
        value->reset();
    h_file_check_print_dirs = 0;
    h_file_check_print_files = 0;
    hprint_help = 0;
    err_WARNING_flag = 0;
    orv_debugfd = nullptr;
    errstr.clear();
    orv_initialize_list();
    h_locked = 0;
    optind = 0;  // glibc's getopt starts over, its inner state too
}

void fuzz_get_params(const std::vector<std::string>& args)
{
    std::vector<std::string> words = {"trel"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = argv_of(words);
    optind = 0;
    orv_get_params(static_cast<int>(words.size()), argv.data());
}

int fuzz_trel(const std::vector<std::string>& args, const std::vector<fuzz_file>& files)
{
    const std::string& dir = fuzz_dir();
    for (const auto& [name, content] : files)
        fuzz_write_file(dir + "/" + name, content);
    int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back < 0 || chdir(dir.c_str()) != 0)
        fuzz_fail("cannot enter the fuzz directory");

    fuzz_reset_run();
    std::vector<std::string> words = {"trel"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv = argv_of(words);
    int status = trel_main(static_cast<int>(words.size()), argv.data());

    if (fchdir(back) != 0)
        fuzz_fail("cannot leave the fuzz directory");
    close(back);
    fuzz_clear_dir();
    if (status < 0 || status > 2)
        fuzz_fail("exit status out of range");
    return status;
}

std::vector<std::string> fuzz_lines(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> lines;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        auto nl = text.find('\n');
        lines.emplace_back(text.substr(0, nl));
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

fuzz_fields fuzz_fields_of(const filemap_entry& entry)
{
    fuzz_fields f;
    for (int i = 0; i < FIELD_COUNT; ++i)
        f[i] = std::string(entry.get(i));
    return f;
}

std::vector<fuzz_fields> fuzz_snapshot()
{
    std::vector<fuzz_fields> all;
    for (const auto& entry : filemap_list)
        all.push_back(fuzz_fields_of(entry));
    return all;
}

std::vector<std::size_t> fuzz_changed_in(const std::vector<fuzz_fields>& before, int field, const char* what)
{
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < filemap_list.size(); ++i) {
        fuzz_fields now = fuzz_fields_of(filemap_list[i]);
        if (filemap_list[i].changed) {
            now[field] = before[i][field];
            if (now != before[i])
                fuzz_fail(what);
            changed.push_back(i);
        } else if (now != before[i]) {
            fuzz_fail("an entry not marked changed has changed");
        }
    }
    return changed;
}

void fuzz_check_written_map(const std::string& out)
{
    std::vector<fuzz_fields> written;
    std::string expected;
    for (const auto& entry : filemap_list) {
        if (entry.deleted)
            continue;
        written.push_back(fuzz_fields_of(entry));
        for (const auto& f : written.back())
            expected += f + ";";
        expected += "\n";
    }
    h_fileoutput = out;
    if (fuzz_step(orv_write_file_map) != -1)
        fuzz_fail("writing the output map failed");
    std::ifstream in(out, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (text.str() != expected)
        fuzz_fail("output map differs from the entries");
    h_fileinput = out;
    err_WARNING_flag = 0;
    if (fuzz_step([] { orv_load_file_map(); }) != -1 || err_WARNING_flag)
        fuzz_fail("output map does not read back");
    if (filemap_list.size() != written.size())
        fuzz_fail("output map reads back with other entries");
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (fuzz_fields_of(filemap_list[i]) != written[i])
            fuzz_fail("output map reads back with other fields");
    }
    unlink(out.c_str());
}
