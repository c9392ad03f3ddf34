// The UTF-8 byte-order mark that some editors put at the start of a file.
#pragma once

#include <cstddef>
#include <string_view>

// The length of the mark at the start of a map's or a table's text, 0 when
// it has none. It is no part of the first line: a dataset name that began
// with it would match no table row and no selection.
inline std::size_t byte_order_mark_length(std::string_view text)
{
    return text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
}
