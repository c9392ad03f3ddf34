// The File_Map writer: the entries that are not erased, in list order, to
// the output map.
#pragma once

// Writes the output map, or ends the run with nothing under its name.
// What the run's end removes or keeps is the durable files' (see
// durable_file.h).
void orv_write_file_map();
