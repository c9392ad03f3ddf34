// The change step of FILTER: the -T, -C, -D, -F and -G values applied to the
// selected entries.
#pragma once

void orv_update_filemap();
// Whether the run's change is a lone -F of a whole-name form whose new
// lines nothing reads before the output map: orv_update_and_write_file_map
// then takes the place of orv_update_filemap and orv_write_file_map.
bool change_goes_straight_to_output();
// The change and the output map in one: the new lines are written as they
// are made, a part of the map at a time, and never stored.
void orv_update_and_write_file_map();
