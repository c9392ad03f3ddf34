// The change step of FILTER: the -T, -C, -D, -F and -G values applied to the
// selected entries.
#pragma once

void orv_update_filemap();
