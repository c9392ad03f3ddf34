// The dataset names and pathnames a change rebuilds from the -D and -F
// templates of the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "filemap_entry.h"
#include "template.h"

// A -D or -F value, parsed when the first selected entry reaches its step.
struct prepared_template {
    bool ready = false;
    field_references refs;
    int whole = -1;  // the whole-name form in use, if any
    std::string formatstr;
    std::vector<std::string> pieces;  // the literal text around the placeholders
};

// What the change step keeps from one entry to the next: the two values as
// parsed, and the texts whose storage is reused. One per run of the step.
struct change_templates {
    prepared_template dataset;
    prepared_template pathname;
    std::vector<std::string> reference_texts;  // of the numbered references
    std::string whole_name;                    // working room for a whole-name form
    std::string dataset_name, path;            // the names being rebuilt
};

// Apply the -D or -F value of the run to one selected entry.
void rebuild_dataset_name(change_templates& templates, filemap_entry& entry);
void rebuild_pathname(change_templates& templates, filemap_entry& entry);
// The -F template, once prepared, is one whole-name reference with text
// around it, and no -D reference converts the qualifiers it reads: the new
// pathname of an entry is then whole_name_pathname's.
bool pathname_from_whole_name(const change_templates& templates);
// The pathname that rebuild_pathname gives the entry when
// pathname_from_whole_name holds, computed without touching the entry or
// anything shared, into `path` (`whole` is working room): it may run for
// many entries at once.
void whole_name_pathname(const change_templates& templates, const filemap_entry& entry, std::string& whole,
                         std::string& path);
// The last part of rebuild_pathname: checks the new pathname and stores it.
void store_rebuilt_pathname(filemap_entry& entry, std::string_view path);
