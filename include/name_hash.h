// The hash of names and path names for the indexes. It goes over a text
// eight bytes at a time from its start, so that the hashes of all leading
// parts of a path come from one pass over it: hash_word for each whole word
// of a part, hash_end for the part's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

inline constexpr std::uint64_t hash_mix = 0x9e3779b97f4a7c15ull;

inline std::uint64_t hash_word(std::uint64_t h, const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    h = (h ^ w) * hash_mix;
    return h ^ (h >> 29);
}

// The last `n` (under 8) bytes of a text at p as one word, each byte in it
// at least once, read without a call or a byte past them.
inline std::uint64_t tail_word(const char* p, std::size_t n)
{
    if (n >= 4) {
        std::uint32_t low, high;
        std::memcpy(&low, p, sizeof low);
        std::memcpy(&high, p + n - 4, sizeof high);
        return low | static_cast<std::uint64_t>(high) << 32;
    }
    if (n == 0)
        return 0;
    return static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) |
           static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
           static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16;
}

// The hash of the first `length` bytes at p, whose whole words went into h.
inline std::uint64_t hash_end(std::uint64_t h, const char* p, std::size_t length)
{
    const std::size_t whole = length / 8 * 8;
    const std::uint64_t w = tail_word(p + whole, length - whole);
    h = (h ^ w ^ (static_cast<std::uint64_t>(length) << 48)) * hash_mix;
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    // Never 0, which stands for no hash.
    return (h ^ (h >> 32)) | (std::uint64_t(1) << 40);
}

inline std::uint64_t text_hash(std::string_view text)
{
    std::uint64_t h = hash_mix;
    for (std::size_t i = 0; i + 8 <= text.size(); i += 8)
        h = hash_word(h, text.data() + i);
    return hash_end(h, text.data(), text.size());
}
