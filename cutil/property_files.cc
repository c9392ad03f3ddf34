// The record-property files: each name looked at first, the line written
// to a temporary file beside it (or in place, where the run may not replace
// the file), the files synced together and renamed into place when the run
// commits to its result.
#include "property_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "console.h"
#include "write_all.h"

namespace {

[[noreturn]] void fail(const char* label, int err, const std::string& path, std::string_view dataset)
{
    const std::string name(dataset);
    orv_abort_sys(label, err, 127, path.c_str(), name.c_str(), err);
}

// Writing a property file is writing to a stream, as far as its messages go.
const char* stream_label(const char* label)
{
    return std::strcmp(label, "write()") == 0 ? "fwrite()" : label;
}

std::optional<property_files> run_files;

}  // namespace

property_files::property_files(const std::string& dir, const std::string& input_map)
    : dir_(dir), input_map_(input_map), user_(::geteuid())
{
    // Half of the open files the run may have, after a few of its own.
    struct rlimit limit;
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const auto room = limit.rlim_cur > 16 ? (limit.rlim_cur - 16) / 2 : 1;
        keep_limit_ = std::clamp<std::size_t>(static_cast<std::size_t>(room), 1, keep_at_most);
    }
}

property_files::~property_files()
{
    for (const file& f : files_)
        if (f.in_place_fd >= 0)
            ::close(f.in_place_fd);
    if (first_temp_fd_ >= 0)
        ::close(first_temp_fd_);
}

void property_files::write(const std::string& path, const std::string& line, std::string_view dataset)
{
    ++pairs_;
    if (!dir_known_) {
        dir_known_ = true;
        if (::stat(dir_.c_str(), &dir_state_) != 0)
            dir_state_ = {};
        dir_writable_ = ::faccessat(AT_FDCWD, dir_.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
        if (planted_link())
            fail("fopen()", EACCES, path, dataset);
    }
    const auto p = by_path_.find(path);
    if (p == by_path_.end())
        return write_anew(path, line, dataset);
    file& f = files_[p->second];
    // Each pair opens its file for writing, as writing it anew would: a new
    // file that its mode keeps the run from writing refuses the next pair,
    // and a file written in place is opened once more to show that it still
    // may be written.
    if (!f.writable_again && !f.in_place)
        fail("fopen()", EACCES, path, dataset);
    if (!f.writable_again) {
        if (!proof_open(f, dataset)) {
            // Gone or replaced since: written anew.
            by_path_.erase(p);
            return write_anew(path, line, dataset);
        }
        f.writable_again = true;
    }
    if (f.line == line) {
        f.last_pair = pairs_;
        return;
    }
    // Another line under the same name (a code and a length run together
    // as another's do): the file is written anew, and the later version is
    // the one that takes the name.
    by_path_.erase(p);
    write_anew(path, line, dataset);
}

// The first pair of a path: what stands under the name is looked at before
// anything is written, opened without following a link and without waiting
// for a reader (see unfit_for_writing).
void property_files::write_anew(const std::string& path, const std::string& line, std::string_view dataset)
{
    if (unsynced_.size() >= keep_limit_)
        sync();
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT)
        fail("fopen()", errno, path, dataset);
    struct stat st;
    if (fd >= 0) {
        if (int err = ::fstat(fd, &st) != 0 ? errno : unfit_for_writing(st)) {
            ::close(fd);
            fail("fopen()", err, path, dataset);
        }
    }
    by_path_.emplace(path, files_.size());
    file& f = files_.emplace_back();
    f.path = path;
    f.line = line;
    f.dataset = dataset;
    f.last_pair = pairs_;
    if (fd >= 0 && !may_replace(st))
        return write_in_place(f, fd, st, line);
    if (fd >= 0)
        ::close(fd);
    write_temporary(f, line, fd >= 0 ? &st : nullptr);
}

void property_files::write_temporary(file& f, const std::string& line, const struct stat* old)
{
    f.temp.open_named(f.path);
    const int fd = f.temp.descriptor();
    if (old != nullptr && fd >= 0) {
        // The new file stands for the old one: its permissions, and its
        // owner where the run may give it (an owner the system cannot map
        // leaves the run's).
        if (user_ == 0 && ::fchown(fd, old->st_uid, old->st_gid) != 0) {
        }
        ::fchmod(fd, old->st_mode & 0777);
    }
    f.temp.write(line);
    if (const durable_failure failure = f.temp.start_sync())
        fail(stream_label(failure.label), failure.err, f.path, f.dataset);
    struct stat st;
    f.writable_again = ::fstat(fd, &st) == 0 && run_may_write(st);
    if (first_temp_ == SIZE_MAX) {
        first_temp_ = files_.size() - 1;
        // Held for the directory's sync, should the directory not open.
        first_temp_fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    }
    unsynced_.push_back(files_.size() - 1);
}

// Written over and cut to the line, which leaves what emptying and writing
// leaves; the old line is lost should the run fail later.
void property_files::write_in_place(file& f, int fd, const struct stat& st, const std::string& line)
{
    f.in_place = true;
    f.id = {st.st_dev, st.st_ino};
    const char* label = nullptr;
    int err = 0;
    if ((err = write_all(fd, line.data(), line.size())) != 0) {
        label = "fwrite()";
    } else if (st.st_size > static_cast<off_t>(line.size()) &&
               ::ftruncate(fd, static_cast<off_t>(line.size())) != 0) {
        label = "ftruncate()";
        err = errno;
    }
    if (label != nullptr) {
        ::close(fd);
        fail(label, err, f.path, f.dataset);
    }
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    f.in_place_fd = fd;
    unsynced_.push_back(files_.size() - 1);
}

// Syncs the files kept, in the order they were written; the first that
// fails ends the run, the others are let go.
void property_files::sync()
{
    const std::vector<std::size_t> kept = std::move(unsynced_);
    unsynced_.clear();
    const file* failed = nullptr;
    durable_failure failure;
    for (const std::size_t i : kept) {
        file& f = files_[i];
        durable_failure result;
        if (f.in_place) {
            if (f.in_place_fd < 0)
                continue;
            if (int err = durable_sync(f.in_place_fd))
                result = {"fsync()", err};
            const int fd = f.in_place_fd;
            f.in_place_fd = -1;
            if (::close(fd) != 0 && !result)
                result = {"fclose()", errno};
        } else {
            result = f.temp.sync();
            const durable_failure closed = f.temp.close();
            if (closed && !result)
                result = {"fclose()", closed.err};
        }
        if (result && failed == nullptr) {
            failed = &f;
            failure = result;
        }
    }
    if (failed != nullptr)
        fail(failure.label, failure.err, failed->path, failed->dataset);
}

void property_files::place()
{
    std::vector<file*> order;
    for (file& f : files_)
        if (!f.in_place)
            order.push_back(&f);
    if (order.empty())
        return;
    std::stable_sort(order.begin(), order.end(), [](const file* a, const file* b) { return a->last_pair < b->last_pair; });
    for (file* f : order)
        if (const durable_failure failure = f->temp.replace())
            fail(failure.label, failure.err, f->path, f->dataset);
    // The names are what the directory's sync keeps: the first file stands
    // for them.
    const file& first = files_[first_temp_];
    if (int err = durable_sync_directory(dir_, first_temp_fd_))
        fail("fsync()", err, first.path, first.dataset);
}

// Whether the run may open a file for writing again: the owner's write
// permission, or the superuser's.
bool property_files::run_may_write(const struct stat& st) const
{
    return user_ == 0 || (st.st_uid == user_ && (st.st_mode & S_IWUSR) != 0);
}

// Whether a new file may be renamed over this one: the directory must be
// the run's to write, and a sticky one lets only the file's or its own
// owner replace a file.
bool property_files::may_replace(const struct stat& st) const
{
    if (!dir_writable_)
        return false;
    return user_ == 0 || !(dir_state_.st_mode & S_ISVTX) || st.st_uid == user_ || dir_state_.st_uid == user_;
}

// A property file is a plain file of its own in the -R directory: never
// a device or pipe, never the input map, never a second name of another
// file (which a link planted in a shared directory would make of it).
// The reason as an error number, or 0.
int property_files::unfit_for_writing(const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    if (!input_known_) {
        struct stat in;
        input_known_ = true;
        if (::stat(input_map_.c_str(), &in) == 0) {
            input_found_ = true;
            input_ = file_id{in.st_dev, in.st_ino};
        }
    }
    if (input_found_ && input_ == file_id{st.st_dev, st.st_ino})
        return EBUSY;
    if (st.st_nlink > 1)
        return EMLINK;
    // Another user's file in a shared directory may have been planted there
    // for the run to write: as the kernel's rule for such directories
    // would, it is refused unless the directory's owner made it.
    if ((dir_state_.st_mode & S_ISVTX) && (dir_state_.st_mode & (S_IWGRP | S_IWOTH)) && st.st_uid != user_ &&
        st.st_uid != dir_state_.st_uid)
        return EACCES;
    return 0;
}

// Whether -R itself is a link that another user may have planted: one in a
// shared directory that neither the run's user nor that directory's owner
// made, which is not followed, as the kernel's rule for such links has it.
bool property_files::planted_link() const
{
    std::string link = dir_;
    while (link.size() > 1 && link.back() == '/')
        link.pop_back();
    struct stat st;
    if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || st.st_uid == user_)
        return false;
    struct stat in;
    return ::stat(directory_of(link).c_str(), &in) == 0 && (in.st_mode & S_ISVTX) && (in.st_mode & S_IWOTH) &&
           st.st_uid != in.st_uid;
}

// Opens a file written in place as a writer would; true when it is still
// the file this run wrote.
bool property_files::proof_open(const file& f, std::string_view dataset)
{
    int fd = ::open(f.path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        fail("fopen()", errno, f.path, dataset);
    }
    struct stat st;
    const bool same = ::fstat(fd, &st) == 0 && file_id{st.st_dev, st.st_ino} == f.id && unfit_for_writing(st) == 0;
    ::close(fd);
    return same;
}

property_files& new_property_files(const std::string& dir, const std::string& input_map)
{
    run_files.reset();
    return run_files.emplace(dir, input_map);
}

void orv_place_property_files()
{
    if (!run_files)
        return;
    // Reports that cannot be written fail the run before the files change.
    out_flush();
    run_files->place();
    run_files.reset();
}

void forget_property_files()
{
    run_files.reset();
}
