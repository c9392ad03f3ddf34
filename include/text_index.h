// The hash of names and path names, and an index of texts kept elsewhere
// by that hash.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// The hash of names and path names. It goes over a text eight bytes at a
// time from its start, so that one pass over a path gives the hashes of all
// its leading parts: hash_word for each whole word, hash_end for a part.
inline constexpr std::uint64_t hash_mix = 0x9e3779b97f4a7c15ull;

inline std::uint64_t hash_word(std::uint64_t h, const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    h = (h ^ w) * hash_mix;
    return h ^ (h >> 29);
}

// The hash of the first `length` bytes at p, whose whole words went into h.
// The last bytes are read as two overlapping words, without a call or a
// byte past them.
inline std::uint64_t hash_end(std::uint64_t h, const char* p, std::size_t length)
{
    const char* tail = p + length / 8 * 8;
    const std::size_t n = length % 8;
    std::uint64_t w = 0;
    if (n >= 4) {
        std::uint32_t low, high;
        std::memcpy(&low, tail, sizeof low);
        std::memcpy(&high, tail + n - 4, sizeof high);
        w = low | static_cast<std::uint64_t>(high) << 32;
    } else if (n > 0) {
        w = static_cast<unsigned char>(tail[0]) | static_cast<unsigned char>(tail[n / 2]) << 8 |
            static_cast<unsigned char>(tail[n - 1]) << 16;
    }
    h = (h ^ w ^ (static_cast<std::uint64_t>(length) << 48)) * hash_mix;
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    return h ^ (h >> 32);
}

inline std::uint64_t text_hash(std::string_view text)
{
    std::uint64_t h = hash_mix;
    for (std::size_t i = 0; i + 8 <= text.size(); i += 8)
        h = hash_word(h, text.data() + i);
    return hash_end(h, text.data(), text.size());
}

// An open-addressing index of texts kept elsewhere; a slot holds where its
// text stands, so that looking a text up asks for no more than the slot and
// the text.
class text_index {
public:
    static constexpr std::uint32_t none = 0xffffffffu;

    // The number the text was added with, or none.
    std::uint32_t find(std::string_view text, std::uint64_t hash) const
    {
        if (slots_.empty())
            return none;
        const std::uint16_t check = check_of(hash);
        for (std::size_t i = hash & mask_; slots_[i].index != 0; i = (i + 1) & mask_) {
            const slot& s = slots_[i];
            if (s.check == check && s.length == text.size() && std::memcmp(s.text, text.data(), text.size()) == 0)
                return s.index - 1;
        }
        return none;
    }

    // Asks for the slot of a hash, and for the text of the slot once it is there.
    void prefetch_slot(std::uint64_t hash) const
    {
        if (!slots_.empty())
            __builtin_prefetch(&slots_[hash & mask_]);
    }
    void prefetch_text(std::uint64_t hash) const
    {
        if (!slots_.empty() && slots_[hash & mask_].index != 0)
            __builtin_prefetch(slots_[hash & mask_].text);
    }

    // Adds a text not in the index; each(put) calls put(text, hash, number)
    // for every text added so far, when the index has to grow.
    template <class F>
    void add(std::string_view text, std::uint64_t hash, std::uint32_t number, F&& each)
    {
        if (2 * (count_ + 1) > slots_.size()) {
            slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), slot{nullptr, 0, 0, 0});
            mask_ = slots_.size() - 1;
            each([this](std::string_view t, std::uint64_t h, std::uint32_t n) { put(t, h, n); });
        }
        put(text, hash, number);
        ++count_;
    }

private:
    struct slot {
        const char* text;
        std::uint32_t index;  // number + 1; 0: empty
        std::uint16_t length;
        std::uint16_t check;  // bits of the hash that the place does not give
    };

    static std::uint16_t check_of(std::uint64_t hash) { return static_cast<std::uint16_t>(hash >> 32); }

    void put(std::string_view text, std::uint64_t hash, std::uint32_t number)
    {
        std::size_t i = hash & mask_;
        while (slots_[i].index != 0)
            i = (i + 1) & mask_;
        slots_[i] = {text.data(), number + 1, static_cast<std::uint16_t>(text.size()), check_of(hash)};
    }

    std::vector<slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};
