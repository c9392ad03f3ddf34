// Exhausted storage: the site the run is asking for storage at, the block
// kept back for the report, and the report, which ends the run.
#pragma once

// Reports exhausted storage as operator new does, through the new-handler.
[[noreturn]] void storage_exhausted();

// Storage ran out in a reader, which reports nothing itself: the site's
// message and size, for the run to report.
struct alloc_site {
    int number;
    long bytes;
};

// Where the run is asking for storage, so that an exhausted allocation can be
// reported with that site's message and size.
void set_alloc_site(int number, long bytes);
[[noreturn]] void report_alloc_failure();
[[noreturn]] void report_alloc_site(const alloc_site& site);

// Storage kept back so that an exhausted allocation can still be reported.
void reserve_emergency_memory();
void release_emergency_memory();
