// The record-property files: opened without following a link, written in
// place, synced together, their directory synced once files were made.
#include "property_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "durable_file.h"
#include "write_all.h"

namespace {

[[noreturn]] void fail(const char* label, int err, const std::string& path, std::string_view dataset)
{
    throw write_failure{label, err, path, std::string(dataset)};
}

}  // namespace

property_files::property_files(const std::string& dir, const std::string& input_map)
    : dir_(dir), input_map_(input_map), user_(::geteuid())
{
}

property_files::~property_files()
{
    for (const unsynced& file : unsynced_)
        ::close(file.fd);
    if (first_created_fd_ >= 0)
        ::close(first_created_fd_);
}

void property_files::write(const std::string& path, const std::string& line, std::string_view dataset)
{
    if (!dir_known_) {
        dir_known_ = true;
        if (::stat(dir_.c_str(), &dir_state_) != 0)
            dir_state_ = {};
        if (planted_link())
            fail("fopen()", EACCES, path, dataset);
    }
    if (auto p = by_path_.find(path); p != by_path_.end()) {
        file_state& state = states_[p->second];
        if (state.line == line) {
            if (state.reopened)
                return;
            // The second open: emptying and writing the file again would
            // leave the same line, so it is opened for writing without
            // emptying it, which tests the same permission and does not
            // wait for the first write to reach the disk.
            if (proof_open(path, state.id, dataset)) {
                state.reopened = true;
                return;
            }
        }
    }
    if (unsynced_.size() >= keep_limit)
        sync_kept();
    // Written over in place and cut to the line, which leaves what
    // emptying and writing leaves; an emptied file would be flushed to
    // the disk as it is closed, which costs more than the rest of the
    // action when a thousand files are written again. Opened without
    // following a link and without waiting for a reader, and checked
    // before anything is written: see unfit_for_writing.
    bool created = false;
    const int fd = open_for_writing(path, created);
    if (fd < 0)
        fail("fopen()", errno, path, dataset);
    struct stat st;
    if (int err = fstat(fd, &st) != 0 ? errno : unfit_for_writing(st)) {
        ::close(fd);
        fail("fopen()", err, path, dataset);
    }
    // Held for the directory's sync, should the directory not open.
    const int first_created_fd = created && first_created_.empty() ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    const char* label = nullptr;
    int err = 0;
    if ((err = write_all(fd, line.data(), line.size())) != 0) {
        label = "fwrite()";
    } else if (st.st_size > static_cast<off_t>(line.size()) &&
               ::ftruncate(fd, static_cast<off_t>(line.size())) != 0) {
        label = "ftruncate()";
        err = errno;
    } else if (!keep_for_sync(fd, path, dataset) && (err = durable_sync(fd)) != 0) {
        label = "fsync()";
    }
    if (::close(fd) != 0 && label == nullptr) {
        label = "fclose()";
        err = errno;
    }
    if (label != nullptr) {
        if (first_created_fd >= 0)
            ::close(first_created_fd);
        fail(label, err, path, dataset);
    }
    const file_id id{st.st_dev, st.st_ino};
    auto [it, first_open] = by_id_.try_emplace(id, states_.size());
    if (first_open)
        states_.push_back({id, line, false});
    file_state& state = states_[it->second];
    if (!first_open || (created && run_may_write(st)))
        state.reopened = true;
    state.line = line;
    by_path_.insert_or_assign(path, it->second);
    if (created && first_created_.empty()) {
        first_created_ = path;
        first_created_fd_ = first_created_fd;
        first_created_dataset_ = dataset;
    }
}

void property_files::sync()
{
    sync_kept();
    if (first_created_.empty())
        return;
    // The names are what the directory's sync keeps: the first made
    // stands for them.
    if (int err = durable_sync_directory(dir_, first_created_fd_))
        fail("fsync()", err, first_created_, first_created_dataset_);
}

// Starts the file on its way to the disk and keeps it for the sync;
// false when it cannot be kept, for the caller to sync it now.
bool property_files::keep_for_sync(int fd, const std::string& path, std::string_view dataset)
{
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0)
        return false;
    unsynced_.push_back({kept, path, std::string(dataset)});
    return true;
}

// Syncs the files kept, in the order they were written; the first that
// fails ends the run, the others are let go.
void property_files::sync_kept()
{
    const std::vector<unsynced> files = std::move(unsynced_);
    unsynced_.clear();
    const unsynced* failed = nullptr;
    int err = 0;
    for (const unsynced& file : files) {
        if (failed == nullptr && (err = durable_sync(file.fd)) != 0)
            failed = &file;
        ::close(file.fd);
    }
    if (failed != nullptr)
        fail("fsync()", err, failed->path, failed->dataset);
}

// Opens the file for writing, creating it where there is none; sets
// `created` when this open made it.
int property_files::open_for_writing(const std::string& path, bool& created)
{
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (;;) {
        int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST) {
            created = fd >= 0;
            return fd;
        }
        fd = ::open(path.c_str(), flags);
        // Gone again in between: made anew.
        if (fd >= 0 || errno != ENOENT)
            return fd;
    }
}

// Whether the run may open a file it created for writing again: the
// owner's write permission, or the superuser's.
bool property_files::run_may_write(const struct stat& st) const
{
    return user_ == 0 || (st.st_uid == user_ && (st.st_mode & S_IWUSR) != 0);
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
        if (::stat(input_map_.c_str(), &in) == 0)
            input_ = file_id{in.st_dev, in.st_ino};
    }
    if (input_ && *input_ == file_id{st.st_dev, st.st_ino})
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
    const std::size_t slash = link.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : link.substr(0, std::max<std::size_t>(slash, 1));
    struct stat in;
    return ::stat(parent.c_str(), &in) == 0 && (in.st_mode & S_ISVTX) && (in.st_mode & S_IWOTH) &&
           st.st_uid != in.st_uid;
}

// Opens the file as a writer would; true when it is still the file this
// run wrote. A file that has gone or was replaced is written anew.
bool property_files::proof_open(const std::string& path, const file_id& id, std::string_view dataset)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        fail("fopen()", errno, path, dataset);
    }
    struct stat st;
    const bool same = fstat(fd, &st) == 0 && file_id{st.st_dev, st.st_ino} == id && unfit_for_writing(st) == 0;
    ::close(fd);
    return same;
}
