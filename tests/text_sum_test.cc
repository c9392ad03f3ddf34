// The sum of the map's text: any change of one byte, at any place of a
// text of any length, changes it; texts of other lengths differ.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "text_sum.h"

namespace {

TEST(TextSum, EveryChangeOfOneByteChangesTheSum)
{
    for (std::size_t size = 0; size <= 50; ++size) {
        SCOPED_TRACE(size);
        std::string text;
        for (std::size_t i = 0; i < size; ++i)
            text += static_cast<char>('a' + i % 26);
        const std::uint64_t sum = text_sum::of(text.data(), text.size());
        for (std::size_t at = 0; at < size; ++at) {
            for (const char changed : {'\0', 'A', '\n', static_cast<char>(text[at] ^ 1)}) {
                if (changed == text[at])
                    continue;
                std::string other = text;
                other[at] = changed;
                EXPECT_NE(text_sum::of(other.data(), other.size()), sum) << "byte " << at;
            }
        }
    }
}

TEST(TextSum, TextsOfZeroBytesDifferByLength)
{
    std::set<std::uint64_t> sums;
    const std::string zeros(64, '\0');
    for (std::size_t size = 0; size <= zeros.size(); ++size)
        sums.insert(text_sum::of(zeros.data(), size));
    EXPECT_EQ(sums.size(), zeros.size() + 1);
}

}  // namespace
