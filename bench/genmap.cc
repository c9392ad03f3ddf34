// Generates a File_Map and matching VSAM (FCT and CEDA), GDG and record
// descriptor tables for benchmarks. Deterministic: the same arguments give
// the same files on every machine.
//
//   genmap DIR ENTRIES TABLE_LINES FORMATS [SEED]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Builds all the output from one stream of pseudo-random draws, so the number and order of draws
// are part of the result: one draw added or dropped shifts what comes after it. The run first
// makes a pool of directories, then writes the map while keeping its data set names and a flag for
// plain files under the same index. The four tables are written last, because they take their
// names from that list. Each output is closed and checked before the next is opened.
struct rng {
    std::uint64_t state;
    std::uint64_t next()
    {
        // splitmix64: tiny, fast and identical everywhere
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // The remainder needs n above zero, so callers with a possibly empty range must guard it.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    bool percent(int p) { return below(100) < static_cast<std::uint64_t>(p); }
};

const char* const high_level[] = {"PROD", "TEST", "QA", "SYS1", "BATCH", "FIN", "HR", "OPS"};
const char* const words[] = {
    "ACCOUNT", "LEDGER", "MASTER", "TRANS", "HISTORY", "REPORT", "INVOICE", "CUSTOMER", "ORDERS",
    "STOCK", "MOVES", "RATES", "BALANCE", "EXTRACT", "ARCHIVE", "DAILY", "WEEKLY", "MONTHLY",
    "SORTIN", "SORTOUT", "CONTROL", "AUDIT", "BACKUP", "DATA", "INDEX", "LOAD", "UNLOAD", "TEMP",
};
const char* const dir_words[] = {"data", "work", "spool", "batch", "arch", "prod", "test", "app",
                                 "in", "out", "tmp", "db", "fin", "hr", "ops", "export"};
const char* const catalogs[] = {"MASTERCAT", "USERCAT1", "USERCAT2", "USERCAT3", "USERCAT4", "TESTCAT"};

template <class T, std::size_t N>
const char* pick(rng& r, T (&list)[N])
{
    return list[r.below(N)];
}

std::string lower(std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

FILE* create(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        std::perror(path.c_str());
        std::exit(2);
    }
    return f;
}

// A full disk must not leave a cut-off file that looks like a finished one.
void finish(FILE* f, const std::string& path)
{
    // Closing flushes what is still buffered, so its result counts as much as the earlier writes
    // do.
    if (std::ferror(f) != 0 || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::exit(2);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: genmap DIR ENTRIES TABLE_LINES FORMATS [SEED]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const long entries = std::atol(argv[2]);
    const long table_lines = std::atol(argv[3]);
    const long formats = std::atol(argv[4]);
    rng r{argc > 5 ? std::strtoull(argv[5], nullptr, 10) : 20261222ull};

    // Directories 2 to 9 levels deep, shared by many files each.
    const long dir_count = entries / 40 + 1;
    std::vector<std::string> dirs;
    dirs.reserve(dir_count);
    for (long i = 0; i < dir_count; ++i) {
        std::string d;
        int depth = 2 + static_cast<int>(r.below(8));
        for (int k = 0; k < depth; ++k) {
            d += "/";
            d += pick(r, dir_words);
            // The last level always gets a number and uses no draw for that decision; the levels
            // above it get one about three times in ten.
            if (k == depth - 1 || r.percent(30))
                d += std::to_string(r.below(100));
        }
        dirs.push_back(d);
    }

    std::vector<std::string> names;
    names.reserve(entries);
    std::vector<char> is_fs(entries);
    FILE* map = create(dir + "/map.map");
    std::fprintf(map, "# generated File_Map: %ld entries\n", entries);
    for (long i = 0; i < entries; ++i) {
        // The marker comes before entries 999, 1999 and so on, numbered 0, 1 and upwards.
        if (i % 1000 == 999)
            std::fprintf(map, "# section %ld\n", i / 1000);
        // The symbol brings its own period and the next qualifier adds another, giving names such
        // as "&ENV..LEDGER.N7".
        std::string dsn = r.percent(5) ? "&ENV." : pick(r, high_level);
        int qualifiers = 1 + static_cast<int>(r.below(7));
        bool payroll = r.percent(10);
        // Picks a position the loop below reaches: with 7 qualifiers it is 1 to 6. With one
        // qualifier the range is held at 1 to avoid a zero divisor, and no PAYROLL appears since
        // the loop does not run.
        int payroll_at = 1 + static_cast<int>(r.below(qualifiers > 1 ? qualifiers - 1 : 1));
        for (int k = 1; k < qualifiers; ++k) {
            dsn += ".";
            dsn += k == payroll_at && payroll ? "PAYROLL" : pick(r, words);
        }
        // a last qualifier that keeps names unique, as catalogs do
        dsn += ".N" + std::to_string(i);
        // The short form keeps the entry number, so the name stays unique. The length is tested
        // before a "(+1)" is added, which can make a name four characters longer.
        if (dsn.size() > 56)
            dsn = std::string(pick(r, high_level)) + (payroll ? ".PAYROLL" : ".DATA") + ".N" + std::to_string(i);

        // Of 100 values, 2 give a library, 20 a VS entry, 8 a GDG with a limit of 1 to 30, and the
        // other 70 a plain file.
        int kind = static_cast<int>(r.below(100));
        std::string catalog = pick(r, catalogs);
        std::string type = "FS";
        std::string gdg = "0";
        if (kind < 2) {
            catalog = "__LIB";
        } else if (kind < 22) {
            type = "VS";
        } else if (kind < 30) {
            gdg = std::to_string(1 + r.below(30));
            if (r.percent(40))
                dsn += "(+1)";
        }
        is_fs[i] = type == "FS" && catalog != "__LIB";
        std::string path = dirs[r.below(dirs.size())] + "/" + lower(dsn.substr(dsn.rfind('.') + 1));
        // A relative generation takes its path from the entry number, to keep the parentheses out
        // of it. The directory is drawn a second time here.
        if (dsn.find('(') != std::string::npos)
            path = dirs[r.below(dirs.size())] + "/g" + std::to_string(i);
        std::string rec = r.percent(10) ? "/data/recprop/FB80.trel" : "";
        std::fprintf(map, "%s;%s;%s;%s;%s;%s;\n", dsn.c_str(), catalog.c_str(), type.c_str(), path.c_str(),
                     rec.c_str(), gdg.c_str());
        names.push_back(dsn);
    }
    finish(map, dir + "/map.map");

    // The FCT table: a macro line and two operand lines per file.
    FILE* fct = create(dir + "/fct.txt");
    std::fprintf(fct, "FCTSTART DFHFCT TYPE=INITIAL\n");
    // Starts at 1 for the FCTSTART line; the closing line is not counted. With 10 table lines the
    // count goes 1, 4, 7, 10, giving three files and 11 lines.
    long fct_lines = 1;
    for (long n = 0; fct_lines < table_lines; ++n) {
        const std::string& dsn = names[r.below(names.size())];
        std::fprintf(fct, "F%07ld  DFHFCT TYPE=FILE,                                  X\n", n);
        std::fprintf(fct, "               DATASET=/vsam/file%07ld,                    X\n", n);
        std::fprintf(fct, "               DSNAME=%s\n", dsn.c_str());
        fct_lines += 3;
    }
    std::fprintf(fct, "FCTEND   DFHFCT TYPE=FINAL\n");
    finish(fct, dir + "/fct.txt");

    // The same files as CEDA definitions.
    FILE* ceda = create(dir + "/ceda.txt");
    // File numbers start at 0 as in the FCT, but the data set names are drawn afresh, so one
    // number can carry different names in the two tables.
    for (long n = 0; 2 * n < table_lines; ++n) {
        const std::string& dsn = names[r.below(names.size())];
        std::fprintf(ceda, "  FILE(/vsam/file%07ld) GROUP(PRODFILES)\n", n);
        std::fprintf(ceda, "  -  DSNAME(%s)\n", dsn.c_str());
    }
    finish(ceda, dir + "/ceda.txt");

    // GDG table, mostly naming plain files (the others draw warnings).
    FILE* gdg = create(dir + "/gdg.txt");
    for (long n = 0; n < table_lines; ++n) {
        long i = static_cast<long>(r.below(names.size()));
        // The limit of three redraws ends the search even when the map has no plain file; the last
        // draw is then used as it is.
        for (int tries = 0; tries < 3 && !is_fs[i]; ++tries)
            i = static_cast<long>(r.below(names.size()));
        std::fprintf(gdg, "%s %d\n", names[i].c_str(), static_cast<int>(r.below(100)));
    }
    finish(gdg, dir + "/gdg.txt");

    // Record descriptor table with `formats` distinct code and length pairs.
    const char* const codes[] = {"F", "V", "FB", "VB", "U"};
    FILE* rdt = create(dir + "/rdt.txt");
    for (long n = 0; n < table_lines; ++n) {
        long f = static_cast<long>(r.below(formats > 0 ? formats : 1));
        // The remainder picks the code and the quotient the length, so no two values of f share a
        // pair: 11 gives "V" with 82.
        std::fprintf(rdt, "%s %s %ld\n", names[r.below(names.size())].c_str(), codes[f % 5], 80 + f / 5);
    }
    finish(rdt, dir + "/rdt.txt");
    return 0;
}
