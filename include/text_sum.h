// A sum of a text that a change of its bytes changes: the reader takes it
// as it scans the map, and the run takes it again from the file before it
// commits to a result, to see a change that the file's state does not show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// The text is taken in blocks of 16 bytes, all but its last 1 to 16 bytes,
// then those. Each block goes into two lanes of 8 bytes through a step that
// is one to one in the lane and in the block, so that a change of any one
// block always changes the sum; two changes cancel out only by a chance of
// about one in 2^64. Not proof against one who sets out to deceive it.
class text_sum {
public:
    static constexpr std::size_t block = 16;

    // The blocks of a text of `size` bytes, but its last 1 to 16 bytes.
    static std::size_t whole_blocks(std::size_t size) { return size == 0 ? 0 : (size - 1) / block; }

    void add_block(const char* p)
    {
        std::uint64_t w[2];
        std::memcpy(w, p, block);
        a_ = mix(a_ ^ w[0]);
        b_ = mix(b_ ^ w[1]);
    }
    // The last bytes, 1 to 16.
    void add_end(const char* p, std::size_t n)
    {
        char last[block] = {};
        std::memcpy(last, p, n);
        add_block(last);
        a_ = mix(a_ ^ n);
    }
    std::uint64_t value() const { return mix(a_ ^ mix(b_ + 1)); }

    // The sum of a whole text in memory.
    static std::uint64_t of(const char* p, std::size_t size)
    {
        text_sum sum;
        const std::size_t blocks = whole_blocks(size);
        for (std::size_t i = 0; i < blocks; ++i)
            sum.add_block(p + i * block);
        if (size > 0)
            sum.add_end(p + blocks * block, size - blocks * block);
        return sum.value();
    }

private:
    static std::uint64_t mix(std::uint64_t x)
    {
        x *= 0x9E3779B97F4A7C15u;
        return x ^ (x >> 29);
    }

    std::uint64_t a_ = 0x243F6A8885A308D3u;
    std::uint64_t b_ = 0x13198A2E03707344u;
};
