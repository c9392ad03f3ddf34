// Expected report text of the listings, built column by column so that the
// tables of cases can name entries instead of spelling out blanks.
#pragma once

#include <string>
#include <vector>

inline const std::string rule = std::string(79, '-') + "\n";

inline std::string pad(const std::string& text, std::size_t width)
{
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The dataset column: at most 45 characters, filled to 48.
inline std::string dataset_column(const std::string& dataset)
{
    return pad(dataset.substr(0, 45), 48);
}

inline std::string plain_line(const std::string& dataset, const std::string& catalog, const std::string& type,
                              const std::string& path)
{
    return dataset_column(dataset) + pad(catalog, 11) + pad(type, 3) + "   " + path + "\n";
}

inline std::string gdg_line(const std::string& dataset, const std::string& catalog, const std::string& path,
                            const std::string& gdgnum)
{
    return dataset_column(dataset) + pad(catalog, 11) + "GDG   " + path + " [" + gdgnum + "]\n";
}

inline std::string lib_line(const std::string& dataset, const std::string& path)
{
    return dataset_column(dataset) + std::string(11, ' ') + "LIB   " + path + "\n";
}

inline std::string search_header()
{
    return "\n\t\t\tList of matching entries\n\t\tDataSet Name\t\t\tCatalog    Type  Mapped Name\n" + rule;
}

inline std::string change_header()
{
    return "\n\t\t\tList of modified entries\n\t\tDataSet Name\t\t\tCatalog    Type  Mapped Name\n" + rule;
}

inline std::string erase_header()
{
    return "\n                        List of entries deleted\n\t\tDataSet Name\t\t\tCatalog    Type  Mapped Name\n" + rule;
}

// The header and a line of the dataset/GDG listing (-n).
inline std::string selected_header()
{
    return "\n\t\t\tList of selected entries\n\t\tDataSet Name\t\t\tGDG Number\n" + rule;
}

inline std::string dataset_gdg_line(const std::string& dataset, const std::string& gdgnum)
{
    return dataset_column(dataset) + "        " + (gdgnum == "0" ? "n/a" : gdgnum) + "\n";
}

// What -p prints around the listed lines.
inline std::string search_listing(const std::string& lines)
{
    return search_header() + lines + rule;
}

// What -P prints around the modified lines.
inline std::string change_listing(const std::string& lines)
{
    return change_header() + lines + rule;
}

// What -n prints around its lines.
inline std::string selected_listing(const std::string& lines)
{
    return selected_header() + lines + rule;
}

// What -e prints around the erased lines.
inline std::string erase_listing(const std::string& lines)
{
    return erase_header() + lines + rule;
}

inline std::string no_match_banner(const std::string& map)
{
    return std::string(86, ' ') + "\n  ** FM0130(W) WARNING: No matching entries found in input filemap " + map +
           ". **  \n" + std::string(86, ' ') + "\n";
}

// The directory list (-x) and the file list (-y) of the integrity check
// around their lines, each line given with its line end.
inline const std::string directory_list_header =
    "#----------------------- List of directories -----------------------------------\n";
inline const std::string file_list_header =
    "#----------------------- List of files -----------------------------------------\n";
inline const std::string check_list_end = "#" + rule;

inline std::string directory_list(const std::string& lines)
{
    return directory_list_header + lines + check_list_end;
}

inline std::string file_list(const std::string& lines)
{
    return file_list_header + lines + check_list_end;
}

// The lines one by one, without their line ends.
inline std::string directory_list_of(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return directory_list(text);
}

inline std::string file_list_of(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return file_list(text);
}

// The warning blocks of the integrity check about conflicting entries.
inline std::string same_dataset_warning(const std::string& dataset)
{
    return "#\n# Warning dataset " + dataset + " is multiply defined in File_Map\n";
}

inline std::string two_files_warning(const std::string& path, const std::string& first, const std::string& second)
{
    return "#\n# Warning file " + path + " is multiply defined in datasets " + first + " and " + second + "\n";
}

inline std::string two_directories_warning(const std::string& path, const std::string& first,
                                           const std::string& second)
{
    return "#\n# Warning directory " + path + " is multiply defined in datasets " + first + " and " + second + "\n";
}

// A name made a file by the first entry and used as a directory by the second.
inline std::string file_then_directory_warning(const std::string& name, const std::string& file_dataset,
                                               const std::string& file_path, const std::string& dir_dataset,
                                               const std::string& dir_path)
{
    return "#\n# Warning '" + name + "' is defined as file in dataset " + file_dataset + " (pathname " + file_path +
           ") and as directory in dataset " + dir_dataset + " (pathname " + dir_path + ") \n";
}

// A name made a directory by the first entry and mapped as a file by the second.
inline std::string directory_then_file_warning(const std::string& name, const std::string& dir_dataset,
                                               const std::string& dir_path, const std::string& file_dataset,
                                               const std::string& file_path)
{
    return "#\n# Warning '" + name + "' is defined as directory in dataset " + dir_dataset + " (pathname " +
           dir_path + ") and as file in dataset " + file_dataset + " (pathname " + file_path + ") \n";
}
