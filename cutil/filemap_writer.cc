// The File_Map writer: the entries that are not erased, in list order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console.h"
#include "filemap.h"
#include "options.h"

namespace {

// The output map is written to a temporary file beside it and linked into
// place only if the name is still free, so a run never replaces a file that
// appeared meanwhile and never leaves a half-written map under the name.
class output_file {
public:
    ~output_file()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!temp_.empty())
            ::unlink(temp_.c_str());
    }

    void open()
    {
        std::string dir = ".";
        std::string base = h_fileoutput;
        if (auto slash = h_fileoutput.rfind('/'); slash != std::string::npos) {
            dir = slash == 0 ? "/" : h_fileoutput.substr(0, slash);
            base = h_fileoutput.substr(slash + 1);
        }
        // Cut, so that the longest name a directory takes still leaves room.
        std::string name = dir + "/." + base.substr(0, 64) + ".XXXXXX";
        fd_ = ::mkstemp(name.data());
        if (fd_ < 0)
            fail("fopen()", errno);
        temp_ = name;
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
        buffer_.reserve(capacity);
    }

    void write(std::string_view text)
    {
        // Long runs go out as they stand; copying them would cost more.
        if (text.size() >= direct || buffer_.size() + text.size() > capacity)
            flush();
        for (; text.size() >= direct; text.remove_prefix(std::min(text.size(), capacity)))
            write_all(text.data(), std::min(text.size(), capacity));
        if (text.empty())
            return;
        buffer_.append(text);
    }

    void commit()
    {
        flush();
        // Not synced: a map of a million entries would wait on the disk for
        // longer than the run itself takes, the input map is never touched,
        // and a caller that needs the new map on disk can sync it.
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0)
            fail("close()", errno);
        orv_check_map_unchanged();
        if (::link(temp_.c_str(), h_fileoutput.c_str()) != 0) {
            int err = errno;
            if (err == EEXIST)
                name_taken();
            // File systems without hard links can still refuse to replace.
            if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, h_fileoutput.c_str(), RENAME_NOREPLACE) != 0) {
                if (errno == EEXIST)
                    name_taken();
                fail("link()", err);
            }
            temp_.clear();
            return;
        }
        ::unlink(temp_.c_str());
        temp_.clear();
    }

private:
    static constexpr std::size_t capacity = 1 << 20;
    static constexpr std::size_t direct = 1 << 16;

    void flush()
    {
        write_all(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    void write_all(const char* data, std::size_t size)
    {
        while (size > 0) {
            ssize_t n = ::write(fd_, data, size);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail("write()", errno);
            }
            data += n;
            size -= static_cast<std::size_t>(n);
        }
    }

    [[noreturn]] void fail(const char* label, int err)
    {
        orv_check_map_unchanged();
        print_sys_error(label, err);
        orv_abort(153, h_fileoutput.c_str(), err);
    }

    [[noreturn]] void name_taken()
    {
        orv_report(154);
        print_Usage(__LINE__, nullptr);
        end_run(2);
    }

    int fd_ = -1;
    std::string temp_;
    std::string buffer_;
};

}  // namespace

void orv_write_file_map()
{
    ORV_TRACE("orv_write_file_map begin, file %s", h_fileoutput.c_str());
    if (h_fileinput == h_fileoutput) {
        orv_report(152);
        print_Usage(__LINE__, nullptr);
        end_run(2);
    }
    output_file out;
    out.open();
    // Entries whose text is followed by its newline where it stands (a line
    // of the loaded map with nothing behind the sixth ";", or a changed line
    // that was given its line end) go out in runs straight from there.
    std::string_view run;
    for (const auto& entry : filemap_list) {
        if (entry.deleted)
            continue;
        const std::string_view text = entry.fields_text();
        if (text.data()[text.size()] == '\n') {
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
    out.commit();
    ORV_TRACE("orv_write_file_map return OK");
}
