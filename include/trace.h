// The trace of -a: a line for every step and decision, on standard output.
#pragma once

#include <cstdio>
#include <string>

extern FILE* orv_debugfd;
void trace_line(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
#define ORV_TRACE(...)                           \
    do {                                         \
        if (orv_debugfd != nullptr)              \
            trace_line(__LINE__, __VA_ARGS__);   \
    } while (0)
// A trace line appended to `out`, for work that makes its output before the
// run prints it.
void trace_into(std::string& out, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
#define ORV_TRACE_INTO(out, ...)                    \
    do {                                            \
        if (orv_debugfd != nullptr)                 \
            trace_into(out, __LINE__, __VA_ARGS__); \
    } while (0)
