// A file that takes its name only whole and on the disk: written to a
// temporary file in the directory of the name, synced, linked into place
// only while the name is still free, and the directory synced; a signal that
// ends the run removes what is not kept.
//
//     durable_file file;
//     file.open("out.map");
//     file.write(text);
//     if (durable_failure f = file.commit())
//         ... report f.label and f.err: nothing stands under the name
//
// A failure of the open or of a write is kept and reported by sync() or
// commit(), so that a caller may put out what it printed before first.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

// A call that failed: its name as messages give it ("fopen()", "write()",
// "fsync()", "fstat()", "link()", "close()") and its errno. True when set.
struct durable_failure {
    const char* label = nullptr;
    int err = 0;
    explicit operator bool() const { return label != nullptr; }
};

struct durable_removal;

class durable_file {
public:
    durable_file() = default;
    durable_file(const durable_file&) = delete;
    durable_file& operator=(const durable_file&) = delete;
    // Removes the temporary file if it was not linked.
    ~durable_file();

    // Opens a new temporary file for the name `target`, in its directory.
    void open(const std::string& target);
    // The same, always with a hidden name of its own beside `target`, for a
    // file that replace() is to put in place; a run that writes many files
    // close()s each once it is synced.
    void open_named(const std::string& target);
    void write(std::string_view text);
    // Writes out what is buffered and starts it on its way to the disk, so
    // that many files synced later share the wait: the first failure of the
    // open or the writes.
    durable_failure start_sync();
    // Writes out what is buffered and syncs the file: the first failure of
    // the open, the writes or the sync.
    durable_failure sync();
    // Gives the synced file its name if that is still free (EEXIST from
    // "link()" when not) and syncs the directory. Once linked, the file is
    // removed by a signal, or by remove_durable_files(), until
    // keep_durable_files() (see durable_removal.h); a failure after the
    // link removes it at once.
    durable_failure link();
    // sync(), then link().
    durable_failure commit();
    // Lets the descriptor go; link() does it itself.
    durable_failure close();
    // Renames the synced file of open_named() over whatever has the name
    // ("rename()" when that fails); its directory is the caller's to sync.
    durable_failure replace();
    // The open descriptor, or -1.
    int descriptor() const { return fd_; }

private:
    std::string take_target(const std::string& target);
    void open_temporary(const std::string& base);
    durable_failure link_unnamed();
    durable_failure link_named();
    void take_back();
    void flush();
    void write_out(const char* data, std::size_t size);
    void start_writeback();
    void keep(const char* label, int err);

    int fd_ = -1;
    std::string target_;
    std::string dir_;
    std::string proc_name_;  // the unnamed file's name under /proc
    durable_removal* temp_ = nullptr;    // the named temporary file
    durable_removal* placed_ = nullptr;  // the file under its name
    std::string buffer_;
    durable_failure kept_;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::size_t written_ = 0;  // bytes written
    std::size_t started_ = 0;  // of them, those sent to the disk
};

// The directory that holds the name `path`: "." for a bare name, "/" for
// one at the root.
std::string directory_of(const std::string& path);
// 0, or the errno of the sync of a file; or of the directory that holds
// new names, where the descriptor of a file in it (or -1) stands in when
// the directory cannot be opened.
int durable_sync(int fd);
int durable_sync_directory(const std::string& dir, int file_in_it);
