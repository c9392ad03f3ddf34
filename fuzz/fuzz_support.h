// What the fuzz targets share: one process runs many inputs, so each run
// starts from the state of a fresh process, and every end of a run (the
// run_end that end_run throws) comes back here instead of leaving.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console.h"
#include "filemap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Puts the run options, the entry list and the option parser back to their
// start values. A table action starts from a new object of its own, and the
// change step parses its values anew on each run.
void fuzz_reset_run();

// Runs one step as main would: an exhausted allocation is reported, the run's
// end is caught. Returns the end status, or -1 when the step returned.
template <class F>
int fuzz_step(F&& step)
{
    try {
        try {
            step();
        } catch (const std::bad_alloc&) {
            release_emergency_memory();
            report_alloc_failure();
        }
    } catch (const run_end& end) {
        out_flush();
        reserve_emergency_memory();
        return end.status;
    }
    return -1;
}

// orv_get_params on these arguments (argv[0] not included).
void fuzz_get_params(const std::vector<std::string>& args);

// The process's own empty directory, removed at exit; its absolute name.
const std::string& fuzz_dir();
// Empties it again.
void fuzz_clear_dir();
// A file of exactly this content, made or emptied.
void fuzz_write_file(const std::string& path, std::string_view content);

// A reminder that the target met a fault that no sanitizer sees: the input
// is reported as a crash.
[[noreturn]] void fuzz_fail(const char* what);

// The whole program in-process, with these arguments, in fuzz_dir() holding
// only these files; everything in the directory is removed afterwards.
// Returns the exit status that trel would have had. Arguments that name a
// path outside the directory must be kept away by the caller.
using fuzz_file = std::pair<std::string, std::string_view>;
int fuzz_trel(const std::vector<std::string>& args, const std::vector<fuzz_file>& files);

// The input split at line ends, for targets whose input is a list of words.
std::vector<std::string> fuzz_lines(const std::uint8_t* data, std::size_t size);

// The six fields of a map entry.
using fuzz_fields = std::array<std::string, FIELD_COUNT>;
fuzz_fields fuzz_fields_of(const filemap_entry& entry);
// The fields of every entry of the list, erased ones included.
std::vector<fuzz_fields> fuzz_snapshot();

// Writes the entry list to `out` (a name in fuzz_dir()) with the writer and
// reads it back with the reader: it must give the entries that were not
// erased, field for field, without a warning. The file is removed.
void fuzz_check_written_map(const std::string& out);
// The entries that a step marked changed, each checked to differ from
// `before` in `field` alone (`what` names the failure); an entry not marked
// changed must be as it was.
std::vector<std::size_t> fuzz_changed_in(const std::vector<fuzz_fields>& before, int field, const char* what);
