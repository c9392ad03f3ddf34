// The message catalog module: opening the catalog and its texts by number.
#include "zucat.h"

#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const nl_catd failed_catd = reinterpret_cast<nl_catd>(-1);

nl_catd nlsmsg_fd = failed_catd;
int nl_cat_opened = 0;  // 0 not tried, 1 open, -1 open failed
std::string buffer;
std::string buffer2;
std::string header_text;
bool header_fetched = false;

void open_on_demand()
{
    // A failed open leaves -1, so later lookups go straight to default texts without retrying.
    if (nl_cat_opened == 0)
        zucatopen(nullptr);
}

const char* catalog_text(int set, int number, const char* default_text)
{
    if (nl_cat_opened != 1)
        return default_text;
    return catgets(nlsmsg_fd, set, number, default_text);
}

// The catalog installed with the program. A relative name is taken from the
// directory of the running program, so that an installation finds its texts
// under any prefix it was installed to, and an unpacked package under its
// root too.
nl_catd open_installed_catalog()
{
#ifdef ZUCAT_INSTALLED_CATALOG
    const char* const installed = ZUCAT_INSTALLED_CATALOG;
    if (installed[0] == '/')
        return catopen(installed, NL_CAT_LOCALE);
    // Without storage of its own: the lookup that opens the catalog may be
    // the one that reports that storage ran out.
    char path[8192];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path)
        return failed_catd;
    std::size_t dir = static_cast<std::size_t>(n);
    while (dir > 0 && path[dir - 1] != '/')
        --dir;
    if (dir + std::strlen(installed) >= sizeof path)
        return failed_catd;
    std::strcpy(path + dir, installed);
    return catopen(path, NL_CAT_LOCALE);
#else
    return failed_catd;
#endif
}

}  // namespace

const char* zucat_prefix(int set)
{
    static const char* const prefixes[17] = {
        "", "KD", "DB", "SQ", "TP", "SP", "UT", "JC", "RT",
        "", "MQ", "CB", "PL", "AS", "FM", "VS", "GD",
    };
    // Sets outside 1 to 16 would index past the table; set 9 is in range but also has no prefix.
    if (set < 1 || set > 16)
        return "";
    return prefixes[set];
}

nl_catd zucatopen(const char* name)
{
    std::setlocale(LC_ALL, "");
    const char* path = name != nullptr ? name : "nlsmsg";
    char* home_path = nullptr;
    bool searched = false;  // along NLSPATH and the locale
    if (name == nullptr) {
        const char* home = std::getenv("ORVHOME");
        searched = home == nullptr;
        if (home != nullptr) {
            std::size_t size = std::strlen(home) + 100;
            home_path = static_cast<char*>(std::malloc(size));
            if (home_path == nullptr) {
                std::perror("malloc(zucatopen)");
            } else {
                std::snprintf(home_path, size, "%s/pack/nlsmsg", home);
                path = home_path;
            }
        }
    }
    nlsmsg_fd = catopen(path, NL_CAT_LOCALE);
    if (nlsmsg_fd == failed_catd && searched) {
        // The line that reports the failure names the search's own error.
        const int search_error = errno;
        nlsmsg_fd = open_installed_catalog();
        if (nlsmsg_fd == failed_catd)
            errno = search_error;
    }
    std::free(home_path);
    if (nlsmsg_fd == failed_catd) {
        std::perror("catopen");
        nl_cat_opened = -1;
    } else {
        nl_cat_opened = 1;
    }
    return nlsmsg_fd;
}

int zucatclose()
{
    // Back to "not tried", so the next lookup reopens the default catalog.
    nl_cat_opened = 0;
    int rc = catclose(nlsmsg_fd);
    nlsmsg_fd = failed_catd;
    return rc;
}

const char* zucatgets(int set, int number, const char* default_text)
{
    open_on_demand();
    buffer.clear();
    const char* prefix = zucat_prefix(set);
    if (*prefix != '\0') {
        char num[32];
        // Set 3, number 7 gives "SQ0007" ahead of the text.
        std::snprintf(num, sizeof num, "%04d", number);
        buffer += prefix;
        buffer += num;
    }
    buffer += catalog_text(set, number, default_text);
    return buffer.c_str();
}

const char* zucatgets_nonum(int set, int number, const char* default_text)
{
    buffer2 = zucatgets(set, number, default_text);
    auto paren = buffer2.find(')');
    if (paren == std::string::npos)
        return buffer2.c_str();
    // Points into buffer2 just past the first ')', so any following space is kept.
    return buffer2.c_str() + paren + 1;
}

char* zucatgets_nonum_alloc(int set, int number, const char* default_text)
{
    const char* text = zucatgets_nonum(set, number, default_text);
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    if (copy == nullptr) {
        std::perror("zucatgets_nonum_alloc::malloc()");
        std::exit(-1);
    }
    std::strcpy(copy, text);
    return copy;
}

const char* zucatgets_printnl(int set, int number, const char* default_text)
{
    open_on_demand();
    if (!header_fetched) {
        // Read directly, so the header carries no prefix, and cached after the first call.
        header_text = catalog_text(4, 212, "\n");
        header_fetched = true;
    }
    std::string numbered = zucatgets(set, number, default_text);
    buffer2 = header_text + " * " + numbered;
    return buffer2.c_str();
}

void zuset_nlspath()
{
    const char* value = std::getenv("KDLNLSPATH");
    if (value == nullptr)
        return;
    // putenv keeps the storage, so it is never released.
    std::size_t size = std::strlen(value) + 10;
    // The 10 extra bytes cover "NLSPATH=" (8) and the terminator.
    char* entry = static_cast<char*>(std::malloc(size));
    if (entry == nullptr)
        return;
    std::snprintf(entry, size, "NLSPATH=%s", value);
    putenv(entry);
}
