// The one tempo range: which typed texts and which numbers it takes.
#include <gtest/gtest.h>

#include "model/TempoRangeCases.h"

TEST (TempoRange, TakesPlainNumbersWithinOneToNineHundredNinetyNineOnly)
{
    for (const auto& c : velunor::test::tempoRangeCases())
    {
        SCOPED_TRACE (c.text);
        const auto parsed = TempoRange::parse (c.text);
        EXPECT_EQ (parsed.has_value(), c.accepted);
        EXPECT_EQ (TempoRange::contains (c.value), c.accepted);

        if (parsed)
        {
            EXPECT_DOUBLE_EQ (*parsed, c.value);
        }
    }
}
