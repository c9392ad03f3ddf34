// A CSV file whose header names the map's fields (dataset, catalog, type,
// path, recproperty, gdg; only the dataset is required), quoted the usual
// way: a field in double quotes may hold commas, line ends and doubled
// quotes.
#include <string>
#include <vector>

#include "import.h"

namespace {

enum column { col_dataset, col_catalog, col_type, col_path, col_recproperty, col_gdg, col_other };

column column_of(std::string name)
{
    name = upper(name);
    for (char& c : name) {
        if (c == ' ' || c == '-')
            c = '_';
    }
    if (name == "DATASET" || name == "DSN" || name == "DSNAME" || name == "NAME" || name == "DATASET_NAME")
        return col_dataset;
    if (name == "CATALOG")
        return col_catalog;
    if (name == "TYPE")
        return col_type;
    if (name == "PATH" || name == "PATHNAME" || name == "MAPPED_NAME")
        return col_path;
    if (name == "RECPROPERTY" || name == "RECPROPERTY_PATH" || name == "RECORD_PROPERTY")
        return col_recproperty;
    if (name == "GDG" || name == "GDGNUM" || name == "GDG_NUMBER")
        return col_gdg;
    return col_other;
}

// One record from `at`: its fields, and the line it began on.
bool next_record(const import_input& in, std::size_t& at, int& lineno, std::vector<std::string>& fields)
{
    const std::string_view t = in.text;
    fields.assign(1, std::string());
    if (at >= t.size())
        return false;
    const int start_line = lineno;
    bool quoted = false;
    while (at < t.size()) {
        char c = t[at++];
        if (quoted) {
            if (c == '"') {
                if (at < t.size() && t[at] == '"') {
                    fields.back() += '"';
                    ++at;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n')
                    ++lineno;
                fields.back() += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            ++lineno;
            break;
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    if (quoted)
        import_fail(import_format(122, in.name.c_str(), start_line));
    return true;
}

}  // namespace

void read_csv(const import_input& in, import_result& out)
{
    std::size_t at = 0;
    int lineno = 1;
    std::vector<std::string> fields;
    if (!next_record(in, at, lineno, fields))
        return;
    std::vector<column> columns;
    bool has_dataset = false;
    for (const auto& f : fields) {
        columns.push_back(column_of(f));
        has_dataset = has_dataset || columns.back() == col_dataset;
    }
    if (!has_dataset)
        import_fail(import_format(126, in.name.c_str(), 1));
    for (;;) {
        const int line = lineno;
        if (!next_record(in, at, lineno, fields))
            return;
        if (fields.size() == 1 && fields[0].find_first_not_of(" \t") == std::string::npos)
            continue;
        dataset_def d;
        d.pos = {&in, line};
        d.own = std::make_unique<csv_fields>();
        csv_fields& own = *d.own;
        for (std::size_t i = 0; i < fields.size() && i < columns.size(); ++i) {
            const std::string& v = fields[i];
            switch (columns[i]) {
            case col_dataset:
                d.name = v;
                break;
            case col_catalog:
                own.catalog = v;
                break;
            case col_type:
                own.type = v;
                break;
            case col_path:
                own.mapped_path = v;
                break;
            case col_recproperty:
                own.recproperty = v;
                break;
            case col_gdg:
                own.gdg = v;
                break;
            case col_other:
                break;
            }
        }
        if (own.catalog == "__LIB")
            d.kind = dataset_kind::library;
        out.datasets.push_back(std::move(d));
    }
}
