#include "console.h"
#include "steps.h"

void orv_load_gdgfile() { step_not_built("The GDG action"); }
void orv_compare_filemap_and_gdg() { step_not_built("The GDG comparison"); }
void orv_update_filemap_for_gdg() { step_not_built("The GDG update"); }
