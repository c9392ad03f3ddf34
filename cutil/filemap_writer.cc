// The File_Map writer: the output map written to a temporary file, synced,
// and linked into place only under a name still free.
#include "filemap_writer.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console.h"
#include "filemap.h"
#include "map_text.h"
#include "options.h"
#include "write_all.h"

namespace {

// What a signal that ends the run removes, and what a run that fails after
// its map is in place takes back: the paths are built beforehand, so that
// removing them is a plain unlink, safe in a signal handler.
struct removal {
    char path[4096];
    volatile sig_atomic_t armed;
    dev_t dev;  // the output map is removed only while it is still ours
    ino_t ino;
};
removal temp_removal;
removal output_removal;

void set_removal(removal& r, const std::string& path)
{
    r.armed = 0;
    const std::size_t n = std::min(path.size(), sizeof r.path - 1);
    path.copy(r.path, n);
    r.path[n] = '\0';
}

// The signals that end a run with clean-up are held off while a file comes
// into being under a name, so that no such file is ever missed.
class signals_held {
public:
    signals_held()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : cleanup_signals)
            sigaddset(&set, sig);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~signals_held() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

private:
    sigset_t old_;
};

}  // namespace

// The output map is written to a temporary file in its directory and linked
// into place only if the name is still free, so a run never replaces a file
// that appeared meanwhile and never leaves a half-written map under the name.
// The temporary file has no name where the file system allows it, so that
// not even a killed run or a power cut leaves anything behind; elsewhere it
// is a hidden file beside the output, removed by the signals that end a run.
class output_file {
public:
    ~output_file()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!temp_.empty()) {
            ::unlink(temp_.c_str());
            temp_removal.armed = 0;
        }
    }

    void open()
    {
        const std::size_t slash = h_fileoutput.rfind('/');
        dir_ = slash == std::string::npos ? std::string(".") : h_fileoutput.substr(0, std::max<std::size_t>(slash, 1));
        const std::string base = slash == std::string::npos ? h_fileoutput : h_fileoutput.substr(slash + 1);
        fd_ = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            // Linked into place through its name under /proc; without /proc
            // the named temporary file serves.
            proc_name_ = "/proc/self/fd/" + std::to_string(fd_);
            struct stat by_name, by_fd;
            if (::stat(proc_name_.c_str(), &by_name) == 0 && ::fstat(fd_, &by_fd) == 0 &&
                by_name.st_ino == by_fd.st_ino && by_name.st_dev == by_fd.st_dev)
                return;
            ::close(fd_);
            fd_ = -1;
            proc_name_.clear();
        } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            // Refused for a reason that a named file would meet as well.
            keep("fopen()", errno);
            return;
        }
        // Cut, so that the longest name a directory takes still leaves room.
        std::string name = dir_ + "/." + base.substr(0, 64) + ".XXXXXX";
        {
            signals_held held;
            fd_ = ::mkstemp(name.data());
            if (fd_ < 0) {
                keep("fopen()", errno);
                return;
            }
            temp_ = name;
            set_removal(temp_removal, temp_);
            temp_removal.armed = 1;
        }
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }

    void write(std::string_view text)
    {
        if (kept_label_ != nullptr)
            return;
        if (buffer_.capacity() < capacity)
            buffer_.reserve(capacity);
        // Long runs go out as they stand; copying them would cost more.
        if (text.size() >= direct || buffer_.size() + text.size() > capacity)
            flush();
        for (; text.size() >= direct; text.remove_prefix(std::min(text.size(), capacity)))
            write_out(text.data(), std::min(text.size(), capacity));
        if (text.empty())
            return;
        buffer_.append(text);
    }

    // Reports the failure kept, if any; else puts the map in place.
    void commit()
    {
        flush();
        if (kept_label_ != nullptr)
            fail(kept_label_, kept_err_);
        // On the disk before it has a name: a map that a crash could leave
        // empty would also block the retry, since -o takes no existing name.
        if (::fsync(fd_) != 0 && errno != EINVAL)
            fail("fsync()", errno);
        struct stat st;
        if (::fstat(fd_, &st) != 0)
            fail("fstat()", errno);
        set_removal(output_removal, h_fileoutput);
        output_removal.dev = st.st_dev;
        output_removal.ino = st.st_ino;
        orv_check_map_unchanged();
        if (!proc_name_.empty())
            link_unnamed();
        else
            link_named();
        // The new name on the disk too.
        int dir_fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_fd >= 0) {
            int err = ::fsync(dir_fd) != 0 && errno != EINVAL ? errno : 0;
            ::close(dir_fd);
            if (err != 0) {
                orv_remove_output_map_files();
                output_removal.armed = 0;
                fail("fsync()", err);
            }
        }
    }

private:
    static constexpr std::size_t capacity = 1 << 20;
    static constexpr std::size_t direct = 1 << 16;
    static constexpr std::size_t start_every = std::size_t(8) << 20;

    void link_unnamed()
    {
        int err = 0;
        {
            signals_held held;
            if (::linkat(AT_FDCWD, proc_name_.c_str(), AT_FDCWD, h_fileoutput.c_str(), AT_SYMLINK_FOLLOW) == 0)
                output_removal.armed = 1;
            else
                err = errno;
        }
        if (err == EEXIST)
            name_taken();
        if (err != 0)
            fail("link()", err);
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            err = errno;
            orv_remove_output_map_files();
            output_removal.armed = 0;
            fail("close()", err);
        }
    }

    void link_named()
    {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            fail("close()", errno);
        int err = 0;
        {
            signals_held held;
            if (::link(temp_.c_str(), h_fileoutput.c_str()) == 0) {
                output_removal.armed = 1;
                ::unlink(temp_.c_str());
            } else {
                err = errno;
                // File systems without hard links can still refuse to replace.
                if (err != EEXIST && ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, h_fileoutput.c_str(),
                                                 RENAME_NOREPLACE) == 0) {
                    output_removal.armed = 1;
                    err = 0;
                } else if (err != EEXIST && errno == EEXIST) {
                    err = EEXIST;
                }
            }
            if (err == 0) {
                temp_removal.armed = 0;
                temp_.clear();
            }
        }
        if (err == EEXIST)
            name_taken();
        if (err != 0)
            fail("link()", err);
    }

    void flush()
    {
        write_out(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    void write_out(const char* data, std::size_t size)
    {
        if (kept_label_ != nullptr)
            return;
        if (int err = write_all(fd_, data, size)) {
            keep("write()", err);
            return;
        }
        written_ += size;
#ifdef SYNC_FILE_RANGE_WRITE
        // What is written goes to the disk from now on, while the rest is
        // written, so that the sync before the map takes its name waits for
        // little more than the last of it. Only a start: the sync reports.
        if (written_ - started_ >= start_every) {
            ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                              SYNC_FILE_RANGE_WRITE);
            started_ = written_;
        }
#endif
    }

    // The first failure of opening or writing, for commit to report once
    // what the run printed before is out.
    void keep(const char* label, int err)
    {
        kept_label_ = label;
        kept_err_ = err;
    }

    [[noreturn]] void fail(const char* label, int err)
    {
        orv_check_map_unchanged();
        orv_abort_sys(label, err, 153, h_fileoutput.c_str(), err);
    }

    [[noreturn]] void name_taken()
    {
        orv_report(154);
        print_Usage(__LINE__, nullptr);
        end_run(2);
    }

    int fd_ = -1;
    std::string dir_;
    std::string proc_name_;  // the unnamed file's name under /proc
    std::string temp_;       // the named temporary file
    std::string buffer_;
    const char* kept_label_ = nullptr;
    int kept_err_ = 0;
    std::size_t written_ = 0;  // bytes of the map written
    std::size_t started_ = 0;  // of them, those sent to the disk
};

namespace {

void refuse_the_input_name()
{
    if (h_fileinput == h_fileoutput) {
        orv_report(152);
        print_Usage(__LINE__, nullptr);
        end_run(2);
    }
}

// Entries whose text is followed by its newline where it stands (a line of
// the loaded map with nothing behind the sixth ";", or a changed line that
// was given its line end) go out in runs straight from there.
void write_entries(output_file& out)
{
    std::string_view run;
    for (const filemap_entry& entry : filemap_list) {
        if (entry.deleted)
            continue;
        const std::string_view text = entry.fields_text();
        if (entry.line_end_follows(text)) {
            if (!run.empty() && run.data() + run.size() == text.data()) {
                run = std::string_view(run.data(), run.size() + text.size() + 1);
                continue;
            }
            out.write(run);
            run = std::string_view(text.data(), text.size() + 1);
            continue;
        }
        out.write(run);
        run = {};
        out.write(text);
        out.write("\n");
    }
    out.write(run);
}

}  // namespace

void orv_write_file_map()
{
    ORV_TRACE("orv_write_file_map begin, file %s", h_fileoutput.c_str());
    refuse_the_input_name();
    output_file file;
    file.open();
    // Reports that cannot be written fail the run before the map is
    // written (a failure to open it waits for the commit).
    out_flush();
    write_entries(file);
    // And before the map has its name.
    out_flush();
    file.commit();
    ORV_TRACE("orv_write_file_map return OK");
}

void orv_remove_output_map_files()
{
    if (temp_removal.armed)
        ::unlink(temp_removal.path);
    if (output_removal.armed) {
        struct stat st;
        if (::lstat(output_removal.path, &st) == 0 && st.st_dev == output_removal.dev &&
            st.st_ino == output_removal.ino)
            ::unlink(output_removal.path);
    }
}

void orv_keep_output_map()
{
    output_removal.armed = 0;
}
