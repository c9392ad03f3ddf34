// The children of every directory of the integrity check's tree, in their
// order, and the conflicts among them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filecheck_tree.h"

// Lays the children of every directory out in the tree's children, in their
// order, with the warnings of their conflicts, in pieces. Per entry,
// `entry_dir` holds its directory (none for an entry outside the tree) and
// `entry_name` its name key with the library bit; `dir_count` counts the
// directories, the root included.
void lay_out_children(path_tree& tree, const std::vector<std::uint32_t>& entry_dir,
                      const std::vector<std::uint32_t>& entry_name, std::size_t dir_count, std::size_t pieces);
