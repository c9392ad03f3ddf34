// The record-property files of a run: each written to a temporary file in
// the -R directory and synced, and all put in place together once
// everything else is written, so that a run that fails or is ended leaves
// every file that was there as it was.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "durable_file.h"

// The files of one run. A failure ends the run with message 127.
//
// The name is looked at before anything is written: a property file is a
// plain file of its own (see unfit_for_writing) that the run may write. A
// file that the run may write but not replace (in a directory it may not
// write, or another's in a sticky directory) is written in place instead.
//
// The map names the files, so they are on the disk before it is: each file
// is sent to the disk as it is written and synced with the others, so that
// the syncs share the one commit that the first of them waits for; once in
// place, the directory is synced.
class property_files {
public:
    // The files go into `dir`; `input_map` is never one of them.
    property_files(const std::string& dir, const std::string& input_map);
    property_files(const property_files&) = delete;
    property_files& operator=(const property_files&) = delete;
    ~property_files();

    // Writes `line` for the file `path`, for the pair of `dataset`.
    void write(const std::string& path, const std::string& line, std::string_view dataset);
    // Syncs the files written and not synced yet.
    void sync();
    // Renames the new files into place, in the order of their last pairs
    // (two names may be one file where names ignore case), and syncs the
    // directory.
    void place();

private:
    using file_id = std::pair<dev_t, ino_t>;

    struct file {
        std::string path;
        std::string line;
        std::string dataset;  // of the pair that wrote it
        durable_file temp;    // the new file, unless written in place
        int in_place_fd = -1;  // a file written in place, until synced
        bool in_place = false;
        file_id id{};  // of a file written in place
        // A later pair's open for writing would succeed.
        bool writable_again = false;
        std::size_t last_pair = 0;
    };

    // Held open at most, so that the run stays well inside a limit of
    // open files; more than that are synced as they come.
    static constexpr std::size_t keep_at_most = 256;

    void write_anew(const std::string& path, const std::string& line, std::string_view dataset);
    void write_temporary(file& f, const std::string& line, const struct stat* old);
    void write_in_place(file& f, int fd, const struct stat& st, const std::string& line);
    bool run_may_write(const struct stat& st) const;
    bool may_replace(const struct stat& st) const;
    int unfit_for_writing(const struct stat& st);
    bool planted_link() const;
    bool proof_open(const file& f, std::string_view dataset);

    const std::string dir_;
    const std::string input_map_;
    const uid_t user_;
    std::size_t keep_limit_ = keep_at_most;  // under the run's limit of open files
    bool dir_known_ = false;
    struct stat dir_state_ = {};
    bool dir_writable_ = false;
    bool input_known_ = false;
    bool input_found_ = false;
    file_id input_{};
    std::deque<file> files_;
    // Every pair looks its path up.
    std::unordered_map<std::string, std::size_t> by_path_;
    std::vector<std::size_t> unsynced_;  // files whose descriptors wait for their sync
    std::size_t pairs_ = 0;
    std::size_t first_temp_ = SIZE_MAX;  // the first file written anew
    int first_temp_fd_ = -1;             // and a descriptor of it
};

// The run's property files, from the update that writes them to their
// placing: a new set for the directory `dir`.
property_files& new_property_files(const std::string& dir, const std::string& input_map);
// Puts the run's property files in place, if it wrote any: just before the
// output map is linked, or at the end of a run without one, once what the
// run printed is out.
void orv_place_property_files();
// A run that ends otherwise lets them go, with their temporary files.
void forget_property_files();
