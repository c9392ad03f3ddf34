// The splits of the reader and the leading integer of a text, directly.
#include <gtest/gtest.h>

#include <climits>

#include "filemap_entry.h"
#include "name_split.h"
#include "options.h"
#include "table_file.h"

namespace {

using parts = std::vector<std::string>;

// The separator goes before each copy but the first, so repeat("Q", 3, ".") is "Q.Q.Q" and has one
// separator fewer than copies.
std::string repeat(const std::string& text, int times, const std::string& between)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += (i ? between : "") + text;
    return out;
}

// Also serves the pathname test, where dataset holds a path.
struct dataset_case {
    const char* name;
    std::string dataset;
    parts expected;
};

// Period and both brackets separate, and empty parts are kept, so n separators give n + 1 parts.
// The first period after a variable belongs to the variable: in "&HLQ..DATA" it stays in "&HLQ."
// and the second one separates. A bracket ends a variable and still separates, so the period in
// "&A(.B" makes an empty part.
TEST(SplitDatasetName, Parts)
{
    const std::vector<dataset_case> cases = {
        {"Empty", "", {""}},
        {"OnePart", "SYS1", {"SYS1"}},
        {"Qualifiers", "PROD.PAY.MASTER", {"PROD", "PAY", "MASTER"}},
        {"DoublePeriod", "A..B", {"A", "", "B"}},
        {"EndsInPeriod", "A.", {"A", ""}},
        {"StartsWithPeriod", ".A", {"", "A"}},
        {"EndsInBracket", "A)", {"A", ""}},
        {"RelativeGeneration", "PROD.DATA(+1)", {"PROD", "DATA", "+1", ""}},
        {"Member", "LIB(MEM)X", {"LIB", "MEM", "X"}},
        {"VariableThenSeparator", "&HLQ..DATA", {"&HLQ.", "DATA"}},
        {"VariableContinuesThePart", "&HLQ.DATA", {"&HLQ.DATA"}},
        {"VariableAtTheEnd", "A.&ENV", {"A", "&ENV"}},
        {"VariableEndedByBracket", "&A(B.C", {"&A", "B", "C"}},
        {"BracketEndsVariable", "&A(.B", {"&A", "", "B"}},
        {"TwoVariables", "&A&B.C.D", {"&A&B.C", "D"}},
        {"VariablePeriodsOnlyFirst", "&A...B", {"&A.", "", "B"}},
        {"BlanksKept", " A . B ", {" A ", " B "}},
        {"ThirtyTwoParts", repeat("Q", 32, "."), parts(32, "Q")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_dataset_name(c.dataset), c.expected);
    }
}

TEST(SplitDatasetName, PartOverflow)
{
    struct overflow_case {
        const char* name;
        std::string dataset;
        // The separator that would open part 33, or 0 when the name fits in 32 parts. Either
        // bracket is reported as '('.
        char at;
    };
    // 31 separators make 32 parts, so the 32nd is the one reported. "&V." followed by 31 periods
    // still fits because its first period belongs to the variable, and forty copies of "&V.X" hold
    // no separator at all.
    const std::vector<overflow_case> cases = {
        {"Empty", "", 0},
        {"ThirtyTwoParts", std::string(31, '.'), 0},
        {"ThirtyThreeAtPeriod", std::string(32, '.'), '.'},
        {"ThirtyThreeAtOpeningBracket", std::string(31, '.') + "(", '('},
        {"ThirtyThreeAtClosingBracket", std::string(31, '.') + ")", '('},
        {"FirstOverflowCounts", std::string(31, '.') + "(..", '('},
        {"VariablePeriodNotCounted", "&V." + std::string(31, '.'), 0},
        {"VariablePeriodThenThirtyTwo", "&V." + std::string(32, '.'), '.'},
        {"ManyVariables", repeat("&V.X", 40, ""), 0},
        {"FortyQualifiers", repeat("Q", 40, "."), '.'},
        {"SixtyFourBytes", repeat("Q", 32, ".") + ".", '.'},
        {"SixtyFourBytesThirtyTwoParts", repeat("Q", 32, ".") + "Q", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dataset_part_overflow(c.dataset), c.at);
        // As a name of the map, with separators behind it that are not its.
        if (c.dataset.size() <= 64) {
            // Counting a single period beyond the name's length would turn the 64-byte name of 32
            // parts from 0 into '.'.
            const std::string window = c.dataset + std::string(64, '.');
            EXPECT_EQ(dataset_part_overflow_in_window(window.data(), c.dataset.size()), c.at);
        }
        if (c.at == 0) {
            // Ties the two functions together: a name reported as fitting must really split into
            // at most 32 parts.
            EXPECT_LE(split_dataset_name(c.dataset).size(), 32u);
        }
    }
}

// Unlike dataset names, paths lose their empty components, so "/a//b/" gives two and "/" gives
// none. Components after the 32nd are dropped without a sign.
TEST(SplitPathname, Components)
{
    std::vector<std::string> forty;
    std::string forty_path;
    for (int i = 1; i <= 40; ++i) {
        forty.push_back("c" + std::to_string(i));
        forty_path += "/c" + std::to_string(i);
    }
    const std::vector<dataset_case> cases = {
        {"Empty", "", {}},
        {"Root", "/", {}},
        {"OnlySlashes", "///", {}},
        {"Relative", "a/b", {"a", "b"}},
        {"DoubledAndTrailingSlashes", "/a//b/", {"a", "b"}},
        {"Variables", "/data/${ENV}/x.dat", {"data", "${ENV}", "x.dat"}},
        {"BlanksKept", "/ a / b", {" a ", " b"}},
        {"ThirtyTwo", repeat("p", 32, "/"), parts(32, "p")},
        {"FortyKeepsTheFirstThirtyTwo", forty_path, parts(forty.begin(), forty.begin() + 32)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(split_pathname(c.dataset), c.expected);
    }
}

// Leading white space and one sign are skipped, then digits count up to the first other character,
// so "1e5" is 1; without digits the result is 0. Values out of range stop at the limits, and the
// lower one is -LONG_MAX, not LONG_MIN as with strtol.
TEST(LeadingInteger, AsTextToIntegerReadsIt)
{
    struct integer_case {
        std::string text;
        long value;
    };
    const std::vector<integer_case> cases = {
        {"", 0},
        {"0", 0},
        {"00", 0},
        {"05", 5},
        {"12", 12},
        {"99", 99},
        {"100", 100},
        {"-1", -1},
        {"+7", 7},
        {"  -3x", -3},
        {"\t\n 4", 4},
        {"abc", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"5 6", 5},
        {"1e5", 1},
        {"99999999999999999999", LONG_MAX},
        {"-99999999999999999999", -LONG_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(leading_integer(c.text), c.value);
    }
}

// The splits an entry makes of its fields as read, once.
TEST(EntrySplits, MadeFromTheValuesAsRead)
{
    std::string line = "&HLQ..PAY(+1);CAT;FS;/data//${HLQ}/pay/;;0;";
    line.append(64, '\0');  // as the storage of a map
    filemap_entry e;
    // The entry points into the local string, so the append has to come first: it may move the
    // storage.
    e.line = line.data();
    // Field lengths without the semicolons: "&HLQ..PAY(+1)" is 13 bytes and "/data//${HLQ}/pay/"
    // is 18. They must be changed together with the text above.
    const std::uint16_t lengths[FIELD_COUNT] = {13, 3, 2, 18, 0, 1};
    std::copy(std::begin(lengths), std::end(lengths), e.length);
    // Stops the test if text and lengths do not line up, since every later check would then fail
    // misleadingly.
    ASSERT_EQ(e.pathname(), "/data//${HLQ}/pay/");
    EXPECT_EQ(e.dataset_field(), (parts{"&HLQ.", "PAY", "+1", ""}));
    EXPECT_EQ(e.pathname_field(), (parts{"data", "${HLQ}", "pay"}));
    // New values must leave the splits as they were, and a change to a part must last without
    // reaching the value: dataset() stays "NEW.NAME" while the first part becomes "&hlq.".
    e.set(FIELD_DATASET, "NEW.NAME");
    e.set(FIELD_PATHNAME, "/new");
    e.dataset_field()[0] = "&hlq.";
    EXPECT_EQ(e.dataset(), "NEW.NAME");
    EXPECT_EQ(e.dataset_field(), (parts{"&hlq.", "PAY", "+1", ""}));
    EXPECT_EQ(e.pathname_field(), (parts{"data", "${HLQ}", "pay"}));
}

// The table readers' byte-set searches agree with string_view's own.
TEST(TableFieldSearch, AgreesWithStringView)
{
    const std::vector<std::string> texts = {"", " ", "\t\t x", "A.B 12\r\n", "abc", "  -\tFILE(x)", "x y\tz"};
    for (const std::string& t : texts) {
        const std::string_view v(t);
        // Runs to one past the end, so that the start positions size() and size() + 1, where
        // nothing can be found, are compared too.
        for (std::size_t pos = 0; pos <= t.size() + 1; ++pos) {
            SCOPED_TRACE("\"" + t + "\" from " + std::to_string(pos));
            // The extra parentheses keep the macro from taking the commas between the template
            // arguments as its own.
            EXPECT_EQ((find_first_in<' ', '\t', '\r', '\n'>(v, pos)), v.find_first_of(" \t\r\n", pos));
            EXPECT_EQ((find_first_not_in<' ', '\t', '-'>(v, pos)), v.find_first_not_of(" \t-", pos));
        }
    }
}

}  // namespace
