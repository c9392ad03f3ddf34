// The record-property files of a run: each written, synced, and its name
// on the disk before the map that names it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// A record-property file that could not be written: the failed call's
// label and errno, the file and the dataset of its pair.
struct write_failure {
    const char* label;
    int err;
    std::string path;
    std::string dataset;
};

// The record-property files of this run. Many pairs share one format, and
// rewriting a file with the line it already holds changes nothing, so such a
// write is left out - but only for a regular file (a device or pipe would see
// every write) that is known to open again as it stands: one opened a second
// time already, or one this run created that its owner, the run, may write.
// A file that was there is opened for writing first and a creating open does
// not show that (a umask may leave the new file without write permission),
// so their second open is made. Files are known by device and inode, so that
// two names of one file do not hide a change of its line.
//
// The map names the files, so they are on the disk before it is: each file
// is synced, and the directory once a file was made in it. A sync of the
// whole file system would be quicker on a quiet one, but it waits for
// everyone's unwritten data and cannot say which file failed. Each file is
// sent to the disk as it is written and synced at the end, so that the
// syncs share the one commit that the first of them waits for.
//
// A failure throws write_failure.
class property_files {
public:
    // The files go into `dir`; `input_map` is never one of them.
    property_files(const std::string& dir, const std::string& input_map);
    property_files(const property_files&) = delete;
    property_files& operator=(const property_files&) = delete;
    ~property_files();

    // Writes `line` to the file `path` for the pair of `dataset`.
    void write(const std::string& path, const std::string& line, std::string_view dataset);
    // Syncs the files written and the directory that holds those made.
    void sync();

private:
    using file_id = std::pair<dev_t, ino_t>;

    // A file written and not synced yet, held open by a descriptor of its
    // own.
    struct unsynced {
        int fd;
        std::string path;
        std::string dataset;
    };
    struct file_state {
        file_id id;
        std::string line;
        bool reopened = false;
    };
    // Held open at most, so that the run stays well inside a limit of
    // open files; more than that are synced as they come.
    static constexpr std::size_t keep_limit = 256;

    bool keep_for_sync(int fd, const std::string& path, std::string_view dataset);
    void sync_kept();
    static int open_for_writing(const std::string& path, bool& created);
    bool run_may_write(const struct stat& st) const;
    int unfit_for_writing(const struct stat& st);
    bool planted_link() const;
    bool proof_open(const std::string& path, const file_id& id, std::string_view dataset);

    const std::string dir_;
    const std::string input_map_;
    const uid_t user_;
    bool dir_known_ = false;
    struct stat dir_state_ = {};
    bool input_known_ = false;
    std::optional<file_id> input_;
    // Every pair looks its path up; the file behind it is known by number.
    std::unordered_map<std::string, std::size_t> by_path_;
    std::map<file_id, std::size_t> by_id_;
    std::vector<file_state> states_;
    std::vector<unsynced> unsynced_;
    std::string first_created_;  // the first file this run made, and its pair
    std::string first_created_dataset_;
    int first_created_fd_ = -1;
};
