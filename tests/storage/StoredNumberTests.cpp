// Whole numbers read from stored trees: every kind a damaged tree may hold, and the values no
// integer can hold, which a plain conversion would turn into undefined behaviour.
#include <gtest/gtest.h>

#include "storage/StoredNumber.h"

#include <limits>

// Passes juce::var values of many kinds to the StoredNumber readers and compares the resulting
// int. The two tests separate two policies: the id readers replace a value out of range with the
// fallback, while readClamped moves it to the nearest bound and keeps the fallback for what is not
// a finite number. Both run a table first, and fallbacks are mostly chosen to differ from a
// plausible result.
TEST (StoredNumber, IdsReadAsTheProgramWritesThemAndAnythingElseAsNoId)
{
    struct Case { juce::var stored; int expected; const char* what; };
    // Ids above the int range wrap as 32-bit patterns: 4294967295 has all 32 bits set and reads as
    // -1, and 3000000000 reads as 3000000000 - 4294967296 = -1294967296. Below the lowest int
    // nothing wraps: the low bits of -2147483649 would give 2147483647, but the fallback 0 is
    // expected.
    const Case cases[] {
        { 4711,                                       4711, "an int" },
        { (juce::int64) 4294967295LL,                 -1,   "the unsigned 32-bit form of -1" },
        { (juce::int64) 3000000000LL,                 (int) (juce::uint32) 3000000000u, "an unsigned 32-bit id" },
        { -2147483647 - 1,                            std::numeric_limits<int>::min(), "the lowest int" },
        { (juce::int64) 4294967296LL,                 0,    "2^32: no id" },
        { (juce::int64) -2147483649LL,                0,    "below the lowest int: no id" },
        { 12.0,                                       12,   "a whole double" },
        { 12.9,                                       12,   "a double, towards zero" },
        { 1.0e30,                                     0,    "a double no integer holds" },
        { -1.0e300,                                   0,    "a negative one" },
        { std::numeric_limits<double>::infinity(),    0,    "infinity" },
        { std::numeric_limits<double>::quiet_NaN(),   0,    "NaN" },
        { "123",                                      123,  "decimal text" },
        { "-5",                                       -5,   "negative decimal text" },
        { "1e30",                                     0,    "text that is no whole number" },
        { "99999999999999999999",                     0,    "more digits than an integer holds" },
        { "",                                         0,    "empty text" },
        { true,                                       1,    "a bool" },
        { juce::var(),                                0,    "nothing" },
        { juce::var (juce::MemoryBlock (4)),          0,    "a binary block" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StoredNumber::readId32 (c.stored, 0), c.expected) << c.what;

    // 0x1FFFFFFFE needs 33 bits; dropping the top one leaves 0xFFFFFFFE, which is -2. readId32
    // turns 2^32 away instead of cutting it down.
    EXPECT_EQ (StoredNumber::readLow32 ((juce::int64) 0x1FFFFFFFELL, 0), -2) << "the low 32 bits";
    EXPECT_EQ (StoredNumber::readLow32 (1.0e30, 7), 7) << "no whole number an int64 holds";
    EXPECT_EQ (StoredNumber::readLow32 (std::numeric_limits<double>::quiet_NaN(), 7), 7);

    // The fallback -1 lies outside 0 to 100, so it cannot be confused with an accepted id. The
    // pair 101 and 100 shows that the upper bound is included.
    EXPECT_EQ (StoredNumber::readId (1.0e30, 0, 100, -1), -1);
    EXPECT_EQ (StoredNumber::readId (101, 0, 100, -1), -1) << "beyond the range given";
    EXPECT_EQ (StoredNumber::readId (100, 0, 100, -1), 100);
}

TEST (StoredNumber, ClampedNumbersStayInTheirRangeAndNonNumbersGiveTheFallback)
{
    struct Case { juce::var stored; int expected; const char* what; };
    // 1 << 40 has 32 zero low bits, so narrowing before the comparison would give 0 instead of
    // 1000. Finite doubles are clamped however large they are, but infinity counts as no number.
    const Case cases[] {
        { 50,                                         50,   "inside" },
        { -3,                                         0,    "below" },
        { (juce::int64) 1 << 40,                      1000, "an int64 above" },
        { 1.0e300,                                    1000, "a double beyond every integer" },
        { -1.0e300,                                   0,    "and below" },
        { std::numeric_limits<double>::quiet_NaN(),   7,    "NaN: the fallback" },
        { std::numeric_limits<double>::infinity(),    7,    "infinity: the fallback" },
        { "wide",                                     7,    "text: the fallback" },
        { juce::var(),                                7,    "nothing: the fallback" },
    };

    // The fallback 7 lies inside the range and away from both ends, so a clamped result and a
    // fallback cannot be mistaken for each other.
    for (const auto& c : cases)
        EXPECT_EQ (StoredNumber::readClamped (c.stored, 0, 1000, 7), c.expected) << c.what;
}
