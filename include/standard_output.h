// Standard output: one large buffer, written through at once under -a; the
// writes to standard error, which come out behind what standard output
// holds; and the end of a run.
#pragma once

#include <string_view>

// Every end of a run throws this to main, which flushes output and exits.
struct run_end {
    int status;
};
[[noreturn]] void end_run(int status);

void out_write(std::string_view text);
void out_char(char c);
// Writes what is buffered; a failed write (now or before) is reported with
// message 153 and ends the run with status 2.
void out_flush();
// The last flush of a run that ends with `status`: the status it ends with.
int out_finish(int status);
void out_set_unbuffered();

// Writes to standard error what standard output holds first; a failure
// there changes nothing.
void err_write(std::string_view text);
// The line of a failed call before its banner, in the standard error-print
// call's form: "label: description".
void print_sys_error(const char* label, int err);
void print_sys_label(const char* label, const char* description);
// Reports a failed write to standard output, once, unless a quiet_output
// lives: inside a banner a failure is only noted, for the banner to come
// out whole first.
void out_check();
struct quiet_output {
    quiet_output();
    ~quiet_output();
    quiet_output(const quiet_output&) = delete;
    quiet_output& operator=(const quiet_output&) = delete;
};
