/* Preloaded into trel by the fault tests: makes chosen library calls fail,
 * stall or stop the process, as a full disk, a broken device, a denied
 * directory or exhausted memory would.
 *
 * TREL_FAIL holds rules separated by ",", each a call name and options
 * separated by ":":
 *   ENOSPC, EIO, EACCES, ...  the call fails with this error (none: it runs)
 *   fd=N        only calls on descriptor N
 *   path=TEXT   only calls whose file name contains TEXT (for calls on a
 *               descriptor or stream: the name that it was opened under)
 *   tmpfile     open: only opens of an unnamed file (O_TMPFILE); calls on a
 *               descriptor: only descriptors of such a file, which has no
 *               name to match until it is linked
 *   dir         calls on a descriptor: only descriptors of directories
 *   after=N     the first N calls that match go through untouched
 *   times=N     only N calls are touched, later ones go through
 *   delay=US    sleep US microseconds first
 *   stop        stop the process (SIGSTOP) first, for the test to look at it
 *   bytes=N     the allocations: touch a request only when it would
 *               bring the bytes in use above N
 *   min=N       the allocations: touch only requests of N bytes or more
 *   short=N     write: writes N bytes at most, as a short write does
 * Calls: read, write, fwrite, close, fclose, fsync, syncfs, open, fopen,
 * mkstemp, rename, renameat2, link, linkat, malloc (which covers calloc,
 * realloc and aligned_alloc as well).
 * Example: TREL_FAIL=write:ENOSPC:path=new.map:after=1 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define MAX_RULES 8

extern char** environ;

struct rule {
    char call[16];
    int err;
    int fd;
    char path[256];
    long after;
    long times;
    long delay_us;
    int stop;
    int tmpfile;
    int dir;
    long bytes;
    long min;
    long short_bytes;
    long seen;
    long touched;
};

static struct rule rules[MAX_RULES];
static int rule_count = -1;

static const struct {
    const char* name;
    int value;
} errors[] = {
    {"ENOSPC", ENOSPC}, {"EIO", EIO},     {"EACCES", EACCES}, {"ENOMEM", ENOMEM}, {"EPERM", EPERM},
    {"EXDEV", EXDEV},   {"EEXIST", EEXIST}, {"EDQUOT", EDQUOT}, {"EROFS", EROFS},   {"EMFILE", EMFILE},
    {"EOPNOTSUPP", EOPNOTSUPP}, {"EINVAL", EINVAL},
};

/* The descriptors open on unnamed files. */
static char unnamed_fd[4096];

static int is_unnamed(int fd)
{
    return fd >= 0 && fd < (int)sizeof unnamed_fd && unnamed_fd[fd];
}

static void set_unnamed(int fd, int on)
{
    if (fd >= 0 && fd < (int)sizeof unnamed_fd)
        unnamed_fd[fd] = (char)on;
}

static int is_directory(int fd)
{
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

static void parse_rule(char* text, struct rule* r)
{
    memset(r, 0, sizeof *r);
    r->fd = -1;
    r->times = -1;
    r->bytes = -1;
    r->min = -1;
    char* save = NULL;
    char* word = strtok_r(text, ":", &save);
    if (word == NULL)
        return;
    strncpy(r->call, word, sizeof r->call - 1);
    while ((word = strtok_r(NULL, ":", &save)) != NULL) {
        if (strncmp(word, "fd=", 3) == 0)
            r->fd = atoi(word + 3);
        else if (strncmp(word, "path=", 5) == 0)
            strncpy(r->path, word + 5, sizeof r->path - 1);
        else if (strncmp(word, "after=", 6) == 0)
            r->after = atol(word + 6);
        else if (strncmp(word, "times=", 6) == 0)
            r->times = atol(word + 6);
        else if (strncmp(word, "delay=", 6) == 0)
            r->delay_us = atol(word + 6);
        else if (strncmp(word, "bytes=", 6) == 0)
            r->bytes = atol(word + 6);
        else if (strncmp(word, "min=", 4) == 0)
            r->min = atol(word + 4);
        else if (strncmp(word, "short=", 6) == 0)
            r->short_bytes = atol(word + 6);
        else if (strcmp(word, "stop") == 0)
            r->stop = 1;
        else if (strcmp(word, "tmpfile") == 0)
            r->tmpfile = 1;
        else if (strcmp(word, "dir") == 0)
            r->dir = 1;
        else
            for (size_t i = 0; i < sizeof errors / sizeof errors[0]; ++i)
                if (strcmp(word, errors[i].name) == 0)
                    r->err = errors[i].value;
    }
}

/* Parsed on first use, in a static buffer: the allocator may be asking. */
static void load_rules(void)
{
    if (rule_count >= 0)
        return;
    if (environ == NULL)
        return;  /* too early: the loader is still at work */
    rule_count = 0;
    const char* env = getenv("TREL_FAIL");
    if (env == NULL)
        return;
    static char copy[4096];
    strncpy(copy, env, sizeof copy - 1);
    char* save = NULL;
    for (char* text = strtok_r(copy, ",", &save); text != NULL && rule_count < MAX_RULES;
         text = strtok_r(NULL, ",", &save))
        parse_rule(text, &rules[rule_count++]);
}

static void fd_name(int fd, char* out, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, out, size - 1);
    out[n > 0 ? n : 0] = '\0';
}

/* The rule that touches this call, counted as seen; NULL when none does. */
static struct rule* rule_for_file(const char* call, int fd, int unnamed, const char* path, const char* path2,
                                  long size, long bytes_after)
{
    /* The name of the descriptor, looked up once for all the rules. */
    char name[4096];
    name[0] = '\0';
    load_rules();
    for (int i = 0; i < rule_count; ++i) {
        struct rule* r = &rules[i];
        if (strcmp(r->call, call) != 0)
            continue;
        if (r->fd >= 0 && r->fd != fd)
            continue;
        if (r->tmpfile && !(unnamed || is_unnamed(fd)))
            continue;
        if (r->dir && !is_directory(fd))
            continue;
        if (r->path[0] != '\0') {
            if (path == NULL && fd >= 0) {
                fd_name(fd, name, sizeof name);
                path = name;
            }
            if (!(path && strstr(path, r->path)) && !(path2 && strstr(path2, r->path)))
                continue;
        }
        if (r->bytes >= 0 && bytes_after <= r->bytes)
            continue;
        if (r->min >= 0 && size < r->min)
            continue;
        if (r->seen++ < r->after)
            continue;
        if (r->times >= 0 && r->touched >= r->times)
            continue;
        r->touched++;
        return r;
    }
    return NULL;
}

static struct rule* rule_for(const char* call, int fd, const char* path, const char* path2, long size,
                             long bytes_after)
{
    return rule_for_file(call, fd, 0, path, path2, size, bytes_after);
}

/* Stalls or stops as the rule says; nonzero when the call is to fail. */
static int act(struct rule* r)
{
    if (r == NULL)
        return 0;
    if (r->stop)
        raise(SIGSTOP);
    if (r->delay_us > 0) {
        struct timespec t = {r->delay_us / 1000000, (r->delay_us % 1000000) * 1000};
        while (nanosleep(&t, &t) != 0 && errno == EINTR) {
        }
    }
    if (r->err == 0)
        return 0;
    errno = r->err;
    return 1;
}

/* The next definition of a call, the C library's. */
#define NEXT(name)                                            \
    static __typeof__(&name) next_##name;                     \
    if (next_##name == NULL)                                  \
    *(void**)&next_##name = dlsym(RTLD_NEXT, #name)

ssize_t write(int fd, const void* data, size_t size)
{
    NEXT(write);
    struct rule* r = rule_for("write", fd, NULL, NULL, 0, 0);
    if (act(r))
        return -1;
    if (r != NULL && r->short_bytes > 0 && size > (size_t)r->short_bytes)
        size = (size_t)r->short_bytes;
    return next_write(fd, data, size);
}

ssize_t read(int fd, void* data, size_t size)
{
    NEXT(read);
    if (act(rule_for("read", fd, NULL, NULL, 0, 0)))
        return -1;
    return next_read(fd, data, size);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream)
{
    NEXT(fwrite);
    if (act(rule_for("fwrite", fileno(stream), NULL, NULL, 0, 0)))
        return 0;
    return next_fwrite(data, size, count, stream);
}

int close(int fd)
{
    NEXT(close);
    if (act(rule_for("close", fd, NULL, NULL, 0, 0))) {
        int err = errno;
        set_unnamed(fd, 0);
        next_close(fd);  /* as the kernel does: the descriptor is gone anyway */
        errno = err;
        return -1;
    }
    set_unnamed(fd, 0);
    return next_close(fd);
}

int fsync(int fd)
{
    NEXT(fsync);
    if (act(rule_for("fsync", fd, NULL, NULL, 0, 0)))
        return -1;
    return next_fsync(fd);
}

int syncfs(int fd)
{
    NEXT(syncfs);
    if (act(rule_for("syncfs", fd, NULL, NULL, 0, 0)))
        return -1;
    return next_syncfs(fd);
}

int fclose(FILE* stream)
{
    NEXT(fclose);
    if (act(rule_for("fclose", fileno(stream), NULL, NULL, 0, 0))) {
        int err = errno;
        next_fclose(stream);
        errno = err;
        return EOF;
    }
    return next_fclose(stream);
}

static int open_with(const char* symbol, int dirfd, const char* path, int flags, mode_t mode)
{
    const int unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    if (act(rule_for_file("open", -1, unnamed, path, NULL, 0, 0)))
        return -1;
    int fd;
    if (strcmp(symbol, "openat") == 0) {
        NEXT(openat);
        fd = next_openat(dirfd, path, flags, mode);
    } else {
        NEXT(open);
        fd = next_open(path, flags, mode);
    }
    if (fd >= 0)
        set_unnamed(fd, unnamed);
    return fd;
}

int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    return open_with("open", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    return open_with("open", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
    va_end(ap);
    return open_with("openat", dirfd, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    NEXT(fopen);
    if (act(rule_for("fopen", -1, path, NULL, 0, 0)))
        return NULL;
    return next_fopen(path, mode);
}

/* The C library makes its temporary files without going through open. */
int mkstemp(char* templ)
{
    NEXT(mkstemp);
    if (act(rule_for("mkstemp", -1, templ, NULL, 0, 0)))
        return -1;
    return next_mkstemp(templ);
}

int rename(const char* from, const char* to)
{
    NEXT(rename);
    if (act(rule_for("rename", -1, from, to, 0, 0)))
        return -1;
    return next_rename(from, to);
}

int renameat2(int fromdir, const char* from, int todir, const char* to, unsigned flags)
{
    NEXT(renameat2);
    if (act(rule_for("renameat2", -1, from, to, 0, 0)))
        return -1;
    return next_renameat2(fromdir, from, todir, to, flags);
}

int link(const char* from, const char* to)
{
    NEXT(link);
    if (act(rule_for("link", -1, from, to, 0, 0)))
        return -1;
    return next_link(from, to);
}

int linkat(int fromdir, const char* from, int todir, const char* to, int flags)
{
    NEXT(linkat);
    if (act(rule_for("linkat", -1, from, to, 0, 0)))
        return -1;
    return next_linkat(fromdir, from, todir, to, flags);
}

#ifndef TREL_NO_MALLOC_FAULTS
/* The allocator's own entry points: dlsym itself may allocate. */
extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);
extern void __libc_free(void*);
extern size_t malloc_usable_size(void*);

static long in_use;

static int refuse(size_t size, size_t old)
{
    return act(rule_for("malloc", -1, NULL, NULL, (long)size, in_use + (long)size - (long)old));
}

static void* counted(void* p)
{
    if (p != NULL)
        in_use += (long)malloc_usable_size(p);
    return p;
}

void* malloc(size_t size)
{
    if (refuse(size, 0))
        return NULL;
    return counted(__libc_malloc(size));
}

void* calloc(size_t count, size_t size)
{
    if (refuse(count * size, 0))
        return NULL;
    return counted(__libc_calloc(count, size));
}

void* realloc(void* p, size_t size)
{
    size_t old = p ? malloc_usable_size(p) : 0;
    if (refuse(size, old))
        return NULL;
    void* q = __libc_realloc(p, size);
    if (q != NULL || size == 0)
        in_use -= (long)old;
    return counted(q);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    if (refuse(size, 0))
        return NULL;
    return counted(__libc_memalign(alignment, size));
}

void free(void* p)
{
    if (p != NULL) {
        in_use -= (long)malloc_usable_size(p);
        if (in_use < 0)
            in_use = 0;
    }
    __libc_free(p);
}
#endif
