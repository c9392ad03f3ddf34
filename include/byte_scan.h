// Scanning text eight bytes at a time.
#pragma once

#include <cstdint>

// Bytes equal to zero in v: exact, one high bit per such byte.
inline std::uint64_t zero_bytes(std::uint64_t v)
{
    const std::uint64_t low7 = 0x7f7f7f7f7f7f7f7full;
    return ~(((v & low7) + low7) | v | low7);
}
