#include "console.h"
#include "steps.h"

void orv_load_vsamfile() { step_not_built("The VSAM action"); }
void orv_load_vsamcedafile() { step_not_built("The VSAM_CEDA action"); }
void orv_compare_filemap_and_vsam() { step_not_built("The VSAM comparison"); }
void orv_update_filemap_for_vsam() { step_not_built("The VSAM update"); }
