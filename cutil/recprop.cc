// The RECORD PROPERTY action (-r): the record descriptor table's reader,
// the property files and the paths recorded in the entries.
#include "recprop.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "console.h"
#include "options.h"
#include "table_file.h"
#include "write_all.h"

namespace {

const std::size_t path_limit = 1024;

// Where a field that starts at `from` ends: at its first blank, else at its
// first tab; npos when it runs to the end of the line.
std::size_t field_end(std::string_view text, std::size_t from)
{
    std::size_t end = text.find(' ', from);
    if (end == std::string_view::npos)
        end = text.find('\t', from);
    return end;
}

// A "/" would put the record-property file outside the -R directory, and a
// ";" would end the path's field early in the written map.
bool unfit_for_file_name(std::string_view field)
{
    return find_first_in<'/', ';'>(field) != std::string_view::npos;
}

void read_rec_line(std::string_view line, int lineno, std::vector<rec_entry>& list, reader_log& log,
                   storage_site& site)
{
    line = line.substr(0, line.find('\r'));
    std::size_t start = find_first_not_in<' ', '\t'>(line);
    if (start == std::string_view::npos)
        return log.fatal(120, lineno, diagnostic::value_only, lineno);
    line = line.substr(start);

    std::size_t end = field_end(line, 0);
    std::string_view dsname = line.substr(0, end);
    std::size_t from = end == std::string_view::npos ? end : find_first_not_in<' ', '\t'>(line, end);
    if (from == std::string_view::npos)
        return log.fatal(122, lineno, diagnostic::value_only, lineno);
    end = field_end(line, from);
    std::string_view type = line.substr(from, end == std::string_view::npos ? end : end - from);
    READER_TRACE(log, lineno, "orv_load_recdescriptor_file line %d: dataset %.*s, code %.*s", lineno,
                 static_cast<int>(dsname.size()), dsname.data(), static_cast<int>(type.size()), type.data());
    if (unfit_for_file_name(type))
        return log.fatal(122, lineno, diagnostic::value_only, lineno);

    from = end == std::string_view::npos ? end : find_first_not_in<' ', '\t'>(line, end);
    if (from == std::string_view::npos)
        return log.fatal(124, lineno, diagnostic::value_only, lineno);
    end = field_end(line, from);
    std::string_view len = line.substr(from, end == std::string_view::npos ? end : end - from);
    READER_TRACE(log, lineno, "orv_load_recdescriptor_file line %d: length %.*s", lineno,
                 static_cast<int>(len.size()), len.data());
    if (unfit_for_file_name(len))
        return log.fatal(124, lineno, diagnostic::value_only, lineno);

    site = {118, static_cast<long>(sizeof(rec_entry))};
    list.push_back({dsname, type, len});
}

void parse_rec_rows(std::string_view text, std::vector<rec_entry>& list, reader_log& log, storage_site& site)
{
    read_lines_in_pieces(text, list, log, site, read_rec_line);
}

std::string property_line(const rec_entry& rec)
{
    if (rec.type == "F")
        return "record " + std::string(rec.len) + "\n";
    if (rec.type == "V")
        return "recordv " + std::string(rec.len) + "\n";
    return std::string(rec.type) + " " + std::string(rec.len) + "\n";
}

// A record-property file that could not be written: what message 127 tells.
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
class property_files {
public:
    property_files() = default;
    property_files(const property_files&) = delete;
    property_files& operator=(const property_files&) = delete;
    ~property_files()
    {
        for (const unsynced& file : unsynced_)
            ::close(file.fd);
    }

    void write(const std::string& path, const std::string& line, std::string_view dataset)
    {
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
        const char* label = nullptr;
        int err = 0;
        if ((err = write_all(fd, line.data(), line.size())) != 0) {
            label = "fwrite()";
        } else if (st.st_size > static_cast<off_t>(line.size()) &&
                   ::ftruncate(fd, static_cast<off_t>(line.size())) != 0) {
            label = "ftruncate()";
            err = errno;
        } else if (!keep_for_sync(fd, path, dataset) && (err = sync_of(fd)) != 0) {
            label = "fsync()";
        }
        if (::close(fd) != 0 && label == nullptr) {
            label = "fclose()";
            err = errno;
        }
        if (label != nullptr)
            fail(label, err, path, dataset);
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
            first_created_dataset_ = dataset;
        }
    }

    // Syncs the files written and the directory that holds those made.
    void sync()
    {
        sync_kept();
        if (first_created_.empty())
            return;
        const int dir_fd = ::open(h_recordproperty_path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir_fd < 0)
            return;
        const int err = sync_of(dir_fd);
        ::close(dir_fd);
        // The names are what the directory's sync keeps: the first made
        // stands for them.
        if (err != 0)
            fail("fsync()", err, first_created_, first_created_dataset_);
    }

private:
    using file_id = std::pair<dev_t, ino_t>;

    // A file written and not synced yet, held open by a descriptor of its
    // own.
    struct unsynced {
        int fd;
        std::string path;
        std::string dataset;
    };
    // Held open at most, so that the run stays well inside a limit of
    // open files; more than that are synced as they come.
    static constexpr std::size_t keep_limit = 256;

    // 0, or the error of the sync; a file that cannot be synced (EINVAL)
    // has nothing of its own to sync.
    static int sync_of(int fd) { return ::fsync(fd) != 0 && errno != EINVAL ? errno : 0; }

    // Starts the file on its way to the disk and keeps it for the sync;
    // false when it cannot be kept, for the caller to sync it now.
    bool keep_for_sync(int fd, const std::string& path, std::string_view dataset)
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
    void sync_kept()
    {
        const std::vector<unsynced> files = std::move(unsynced_);
        unsynced_.clear();
        const unsynced* failed = nullptr;
        int err = 0;
        for (const unsynced& file : files) {
            if (failed == nullptr && (err = sync_of(file.fd)) != 0)
                failed = &file;
            ::close(file.fd);
        }
        if (failed != nullptr)
            fail("fsync()", err, failed->path, failed->dataset);
    }

    // Opens the file for writing, creating it where there is none; sets
    // `created` when this open made it.
    static int open_for_writing(const std::string& path, bool& created)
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
    bool run_may_write(const struct stat& st) const
    {
        return user_ == 0 || (st.st_uid == user_ && (st.st_mode & S_IWUSR) != 0);
    }

    // A property file is a plain file of its own in the -R directory: never
    // a device or pipe, never the input map, never a second name of another
    // file (which a link planted in a shared directory would make of it).
    // The reason as an error number, or 0.
    int unfit_for_writing(const struct stat& st)
    {
        if (!S_ISREG(st.st_mode))
            return EINVAL;
        if (!input_known_) {
            struct stat in;
            input_known_ = true;
            if (::stat(h_fileinput.c_str(), &in) == 0)
                input_ = file_id{in.st_dev, in.st_ino};
        }
        if (input_ && *input_ == file_id{st.st_dev, st.st_ino})
            return EBUSY;
        if (st.st_nlink > 1)
            return EMLINK;
        return 0;
    }

    // Opens the file as a writer would; true when it is still the file this
    // run wrote. A file that has gone or was replaced is written anew.
    bool proof_open(const std::string& path, const file_id& id, std::string_view dataset)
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
    struct file_state {
        file_id id;
        std::string line;
        bool reopened = false;
    };

    [[noreturn]] static void fail(const char* label, int err, const std::string& path, std::string_view dataset)
    {
        throw write_failure{label, err, path, std::string(dataset)};
    }

    const uid_t user_ = ::geteuid();
    bool input_known_ = false;
    std::optional<file_id> input_;
    // Every pair looks its path up; the file behind it is known by number.
    std::unordered_map<std::string, std::size_t> by_path_;
    std::map<file_id, std::size_t> by_id_;
    std::vector<file_state> states_;
    std::vector<unsynced> unsynced_;
    std::string first_created_;  // the first file this run made, and its pair
    std::string first_created_dataset_;
};

// The path of the row's record-property file, made in `path`, whose
// storage a caller that makes many may keep.
void property_path_into(std::string& path, const std::string& dir, const rec_entry& rec)
{
    path.assign(dir);
    path += '/';
    path += rec.type;
    path += rec.len;
    path += ".trel";
}

// The path and the line of each format (code and length) met, made once:
// the rows of a table share a few formats, and the pairs of a row come one
// after another.
class row_texts {
public:
    struct texts {
        std::string path;
        std::string line;
    };
    explicit row_texts(const std::string& dir) : dir_(dir) {}
    const texts& of(const rec_entry& rec)
    {
        if (&rec == row_)
            return *last_;
        key_.assign(rec.type);
        key_ += '\0';
        key_ += rec.len;
        auto [it, added] = formats_.try_emplace(key_);
        if (added) {
            property_path_into(it->second.path, dir_, rec);
            it->second.line = property_line(rec);
        }
        row_ = &rec;
        last_ = &it->second;
        return *last_;
    }

private:
    const std::string& dir_;
    std::string key_;
    std::unordered_map<std::string, texts> formats_;
    const rec_entry* row_ = nullptr;
    const texts* last_ = nullptr;
};

[[noreturn]] void report_failure(const write_failure& f)
{
    orv_abort_sys(f.label, f.err, 127, f.path.c_str(), f.dataset.c_str(), f.err);
}

// Each entry a row names takes the path of its file, of the last row of
// its name whose path fits. A path too long for a file is left to the
// writing of the files, which ends the run there.
void make_property_lines(table_action_of<rec_entry>& action)
{
    const dataset_index& index = action.index();
    const std::vector<rec_entry>& table = action.rows();
    const std::string& dir = *h_recordproperty_path;
    // An entry ends with the path of the last row of its name whose path
    // fits: the entries take their paths in pieces of the map at once.
    const auto lines_of = [&](std::size_t, auto matches, auto&& visit) {
        std::string path;
        index.for_each_match(matches, [&](auto name_rows, std::uint32_t entry, std::uint32_t) {
            for (auto r = name_rows.rbegin(); r != name_rows.rend(); ++r) {
                property_path_into(path, dir, table[*r]);
                if (path.size() >= path_limit)
                    continue;
                std::string_view values[FIELD_COUNT] = {};
                values[FIELD_RECPROPERTY] = path;
                visit(filemap_list[entry], values);
                return;
            }
        });
    };
    make_new_lines(index, lines_of);
}

// Records the path of each pair's record-property file in its entry;
// refuses to run without the -R directory.
long orv_update_filemap_recordproperty(table_action_of<rec_entry>& table)
{
    if (!h_recordproperty_path || h_recordproperty_path->empty()) {
        ORV_TRACE("orv_update_filemap_recordproperty no -R directory");
        orv_report(125);
        print_Usage(__LINE__, nullptr);
        end_run(2);
    }
    make_property_lines(table);
    return static_cast<long>(table.index().pairs());
}

// Writes the record-property file of each pair, in pair order, and syncs
// them; a path too long or a file that cannot be written ends the run at
// that pair, one that cannot be synced at the end.
void write_property_files(table_action_of<rec_entry>& table)
{
    property_files files;
    row_texts texts(*h_recordproperty_path);
    try {
        // A pair's entry has the name of its row.
        table.index().for_each_pair_of_rows(table.rows(), [&](const rec_entry& rec) {
            const row_texts::texts& made = texts.of(rec);
            const std::string& path = made.path;
            ORV_TRACE("orv_update_filemap_recordproperty %.*s: %s", static_cast<int>(rec.dsname.size()),
                      rec.dsname.data(), path.c_str());
            if (path.size() >= path_limit)
                orv_abort(126, path.c_str(), static_cast<int>(path_limit));
            files.write(path, made.line, rec.dsname);
        });
        files.sync();
    } catch (const write_failure& failure) {
        report_failure(failure);
    }
}

std::string_view rec_dsname(const rec_entry& rec)
{
    return rec.dsname;
}

}  // namespace

const table_descriptor<rec_entry> rec_table_action = {
    {"orv_load_recdescriptor_file", "orv_compare_filemap_and_rec", "orv_update_filemap_recordproperty",
     &h_recdescriptor_in, 117, 129, true, 128, "no matching entry", "entries"},
    118,
    {118, static_cast<long>(sizeof(rec_entry))},
    parse_rec_rows,
    rec_dsname,
    0,
    orv_update_filemap_recordproperty,
    write_property_files};
