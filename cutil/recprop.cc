#include "console.h"
#include "steps.h"

void orv_load_recdescriptor_file() { step_not_built("The RECORD PROPERTY action"); }
void orv_compare_filemap_and_rec() { step_not_built("The record property comparison"); }
void orv_update_filemap_recordproperty() { step_not_built("The record property update"); }
