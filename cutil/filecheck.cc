#include "console.h"
#include "steps.h"

struct path_entry {
    int type = 0;
};
path_entry hroot;

void orv_create_pathnames() { step_not_built("The FILE_CHECK action"); }
void orv_file_check_print_dirs(const char*, path_entry*, int) { step_not_built("The integrity report"); }
