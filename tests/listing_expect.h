// The expected report lines of the listings, built from their formats.
#pragma once

#include <cstdio>
#include <string>

// tests/listing.h defines rule as a constant, so a source can include only one of the two headers.
inline std::string rule()
{
    return std::string(79, '-') + "\n";
}

inline std::string search_header()
{
    return "\n\t\t\tList of matching entries\n\t\tDataSet Name\t\t\tCatalog    Type  Mapped Name\n" + rule();
}

inline std::string change_header()
{
    return "\n\t\t\tList of modified entries\n\t\tDataSet Name\t\t\tCatalog    Type  Mapped Name\n" + rule();
}

// "%-48.45s%-11s%-3s   %s\n"
inline std::string plain_line(const std::string& dataset, const std::string& catalog, const std::string& type,
                              const std::string& path)
{
    // Holds the columns before the path, 65 characters when catalog and type fit their widths. The
    // path is appended outside the buffer, so it may have any length.
    char head[128];
    std::snprintf(head, sizeof head, "%-48.45s%-11s%-3s   ", dataset.c_str(), catalog.c_str(), type.c_str());
    return head + path + "\n";
}

inline std::string gdg_line(const std::string& dataset, const std::string& catalog, const std::string& path,
                            const std::string& gdgnum)
{
    std::string line = plain_line(dataset, catalog, "GDG", path);
    // Takes off the line end so that the number lands on the same line.
    line.pop_back();
    return line + " [" + gdgnum + "]\n";
}

inline std::string lib_line(const std::string& dataset, const std::string& path)
{
    return plain_line(dataset, " ", "LIB", path);
}
