// Writes a catalog listing in the report's layout for the benchmark of
// trel-import: N datasets, of which about 3 in 4 are NONVSAM entries, 1 in
// 5 clusters with their DATA and INDEX components, and the rest GDG bases,
// with a page header every 60 lines (also inside entries) and the report's
// closing counts. Usage: genlisting FILE N SEED
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

FILE* out;
long line_on_page = 0;
long page = 0;

void put(const std::string& line)
{
    if (line_on_page == 0) {
        ++page;
        std::fprintf(out, "1SYSTEM SERVICES                                           TIME: 10:15:32        01/03/27     PAGE %6ld\n0\n", page);
        line_on_page = 2;
    }
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
    if (++line_on_page >= 60)
        line_on_page = 0;
}

std::string name_of(std::mt19937& rng, long i)
{
    static const char* const hlq[] = {"PROD", "TEST", "SYS2", "PAYR", "ACCT"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s.APP%03lu.DS%06ld", hlq[rng() % 5], static_cast<unsigned long>(rng() % 1000), i);
    return buf;
}

// KEY--------VALUE in `width` characters, as the report fills its fields.
std::string field(const std::string& key, const std::string& value, std::size_t width)
{
    std::string f = key;
    if (f.size() + value.size() < width)
        f.append(width - f.size() - value.size(), '-');
    return f + value;
}

void history(std::mt19937& rng)
{
    put("      IN-CAT --- UCAT.PROD");
    put("      HISTORY");
    char buf[160];
    std::snprintf(buf, sizeof buf, "        DATASET-OWNER-----(NULL)     CREATION--------20%02lu.%03lu",
                  static_cast<unsigned long>(rng() % 30), static_cast<unsigned long>(rng() % 365 + 1));
    put(buf);
    put("        RELEASE----------------2     EXPIRATION------0000.000");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: genlisting FILE N SEED\n");
        return 2;
    }
    out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    const long n = std::atol(argv[2]);
    std::mt19937 rng(static_cast<unsigned>(std::atol(argv[3])));
    put("  LISTCAT ALL");
    put("0LISTING FROM CATALOG -- UCAT.PROD");
    long clusters = 0, nonvsam = 0, gdgs = 0;
    for (long i = 0; i < n; ++i) {
        const std::string name = name_of(rng, i);
        const unsigned kind = rng() % 20;
        if (kind < 15) {
            ++nonvsam;
            put("0NONVSAM ------- " + name);
            history(rng);
            put("      SMSDATA");
            put("        STORAGECLASS ------STANDARD     MANAGEMENTCLASS---STANDARD");
            put("        DATACLASS --------(NULL)         LBACKUP ---0000.000.0000");
            put("      VOLUMES");
            put("        VOLSER------------VOL001     DEVTYPE------X'3010200F'     FSEQN------------------0");
            put("      ASSOCIATIONS--------(NULL)");
            put("      ATTRIBUTES");
            put("        STORAGECLASS ------STANDARD     MANAGEMENTCLASS---STANDARD");
            put("        DATACLASS --------(NULL)         LBACKUP ---0000.000.0000");
        } else if (kind < 19) {
            ++clusters;
            const unsigned lrecl = 80 + rng() % 900;
            const unsigned avg = rng() % 2 ? lrecl : lrecl / 2;
            put("0CLUSTER ------- " + name);
            history(rng);
            put("      ASSOCIATIONS");
            put("        DATA-----" + name + ".DATA");
            put("        INDEX----" + name + ".INDEX");
            for (const char* part : {"DATA", "INDEX"}) {
                put(std::string("   ") + part + " ------- " + name + "." + part);
                history(rng);
                put("      ATTRIBUTES");
                put("        KEYLEN----------------12     " + field("AVGLRECL", std::to_string(avg), 24) +
                    "     BUFSPACE-----------10240     CISIZE---------------4096");
                put("        RKP--------------------0     " + field("MAXLRECL", std::to_string(lrecl), 24) +
                    "     EXCPEXIT----------(NULL)     CI/CA-----------------180");
                put("        SHROPTNS(2,3)   RECOVERY   UNIQUE   NOERASE   INDEXED   NOWRITECHK   NOIMBED   NOREPLICAT");
                put("      STATISTICS");
                put("        REC-TOTAL--------------0     SPLITS-CI--------------0     EXCPS------------------0");
                put("        REC-DELETED------------0     SPLITS-CA--------------0     EXTENTS----------------1");
                put("      ALLOCATION");
                put("        SPACE-TYPE------CYLINDER     HI-A-RBA---------737280     EXTENT-NUMBER----------1");
                put("      VOLUME");
                put("        VOLSER------------VOL001     PHYREC-SIZE---------4096     HI-A-RBA-----------737280");
            }
        } else {
            ++gdgs;
            put("0GDG BASE ------ " + name);
            history(rng);
            put("      ATTRIBUTES");
            put("        " + field("LIMIT", std::to_string(rng() % 99 + 1), 24) + "     SCRATCH     NOEMPTY");
            put("      ASSOCIATIONS--------(NULL)");
        }
    }
    put("1         THE NUMBER OF ENTRIES PROCESSED WAS:");
    char buf[80];
    std::snprintf(buf, sizeof buf, "                    CLUSTER -------------%ld", clusters);
    put(buf);
    std::snprintf(buf, sizeof buf, "                    GDG -----------------%ld", gdgs);
    put(buf);
    std::snprintf(buf, sizeof buf, "                    NONVSAM -------------%ld", nonvsam);
    put(buf);
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    return 0;
}
