// The durable file: a temporary file in the directory of its name, written
// and sent to the disk as it goes, synced, linked into place only under a
// name still free, the directory synced. What a signal removes of it is
// durable_removal's.
#include "durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "durable_removal.h"
#include "write_all.h"

namespace {

constexpr std::size_t small = 1 << 12;
constexpr std::size_t capacity = 1 << 20;
constexpr std::size_t direct = 1 << 16;
constexpr std::size_t start_every = std::size_t(8) << 20;

}  // namespace

// The temporary file has no name where the file system allows it, so that
// not even a killed run or a power cut leaves anything behind; elsewhere it
// is a hidden file beside the name, removed by the signals that end a run.
void durable_file::open(const std::string& target)
{
    const std::string base = take_target(target);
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
    open_temporary(base);
}

void durable_file::open_named(const std::string& target)
{
    open_temporary(take_target(target));
}

// Keeps the name and its directory; returns the name's last part.
std::string durable_file::take_target(const std::string& target)
{
    target_ = target;
    dir_ = directory_of(target);
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

void durable_file::open_temporary(const std::string& base)
{
    // Cut, so that the longest name a directory takes still leaves room.
    std::string name = dir_ + "/." + base.substr(0, 64) + ".XXXXXX";
    {
        signals_held held;
        fd_ = ::mkstemp(name.data());
        if (fd_ < 0) {
            keep("fopen()", errno);
            return;
        }
        temp_ = take_removal(name, false);
        temp_->armed = 1;
    }
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

durable_file::~durable_file()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (temp_ != nullptr) {
        ::unlink(temp_->path.c_str());
        signals_held held;
        disarm(temp_);
    }
}

void durable_file::write(std::string_view text)
{
    if (kept_)
        return;
    // Room for long outputs only: a run may hold many short files open.
    if (buffer_.capacity() < capacity && buffer_.size() + text.size() > small)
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

durable_failure durable_file::start_sync()
{
    flush();
    if (!kept_ && written_ > started_)
        start_writeback();
    return kept_;
}

// On the disk before it has a name: a file that a crash could leave empty
// under the name would also block the retry, since the name must be free.
durable_failure durable_file::sync()
{
    flush();
    if (kept_)
        return kept_;
    if (int err = durable_sync(fd_))
        return {"fsync()", err};
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        return {"fstat()", errno};
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return {};
}

// The descriptor stays open until the name is synced: where the directory
// cannot be opened, the file stands for its file system.
durable_failure durable_file::link()
{
    if (durable_failure f = proc_name_.empty() ? link_named() : link_unnamed())
        return f;
    if (int err = durable_sync_directory(dir_, fd_)) {
        take_back();
        return {"fsync()", err};
    }
    if (durable_failure f = close()) {
        take_back();
        return f;
    }
    return {};
}

durable_failure durable_file::close()
{
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) != 0 ? durable_failure{"close()", errno} : durable_failure{};
}

// Replaces whatever has the name, as the rename of a new version does.
durable_failure durable_file::replace()
{
    signals_held held;
    if (::rename(temp_->path.c_str(), target_.c_str()) != 0)
        return {"rename()", errno};
    disarm(temp_);
    return {};
}

durable_failure durable_file::commit()
{
    if (durable_failure f = sync())
        return f;
    return link();
}

durable_failure durable_file::link_unnamed()
{
    int err = 0;
    {
        signals_held held;
        placed_ = take_removal(target_, true, dev_, ino_);
        if (::linkat(AT_FDCWD, proc_name_.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            placed_->armed = 1;
        } else {
            err = errno;
            disarm(placed_);
        }
    }
    return err != 0 ? durable_failure{"link()", err} : durable_failure{};
}

durable_failure durable_file::link_named()
{
    int err = 0;
    {
        signals_held held;
        placed_ = take_removal(target_, true, dev_, ino_);
        if (::link(temp_->path.c_str(), target_.c_str()) == 0) {
            placed_->armed = 1;
            ::unlink(temp_->path.c_str());
        } else {
            err = errno;
            // File systems without hard links can still refuse to replace.
            if (err != EEXIST && ::renameat2(AT_FDCWD, temp_->path.c_str(), AT_FDCWD, target_.c_str(),
                                             RENAME_NOREPLACE) == 0) {
                placed_->armed = 1;
                err = 0;
            } else if (err != EEXIST && errno == EEXIST) {
                err = EEXIST;
            }
        }
        disarm(err == 0 ? temp_ : placed_);
    }
    return err != 0 ? durable_failure{"link()", err} : durable_failure{};
}

// A file linked whose name cannot be trusted to the disk is removed again.
void durable_file::take_back()
{
    unlink_armed(*placed_);
    signals_held held;
    disarm(placed_);
}

void durable_file::flush()
{
    write_out(buffer_.data(), buffer_.size());
    buffer_.clear();
}

void durable_file::write_out(const char* data, std::size_t size)
{
    if (kept_)
        return;
    if (int err = write_all(fd_, data, size)) {
        keep("write()", err);
        return;
    }
    written_ += size;
    if (written_ - started_ >= start_every)
        start_writeback();
}

// What is written goes to the disk from now on, while the rest is written,
// so that the sync before the file takes its name waits for little more
// than the last of it. Only a start: the sync reports.
void durable_file::start_writeback()
{
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                      SYNC_FILE_RANGE_WRITE);
#endif
    started_ = written_;
}

// The first failure of opening or writing, for the sync to report once
// what the run printed before is out.
void durable_file::keep(const char* label, int err)
{
    kept_ = {label, err};
}

std::string directory_of(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, std::max<std::size_t>(slash, 1));
}

// A file that cannot be synced (EINVAL) has nothing of its own to sync.
int durable_sync(int fd)
{
    return ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
}

// A directory that its user may write and search but not read cannot be
// opened to be synced: the sync of its whole file system, through a file in
// it, keeps the names as well.
int durable_sync_directory(const std::string& dir, int file_in_it)
{
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) {
        const int err = errno;
        if (file_in_it < 0)
            return err;
        return ::syncfs(file_in_it) != 0 ? errno : 0;
    }
    const int err = durable_sync(dir_fd);
    ::close(dir_fd);
    return err;
}
