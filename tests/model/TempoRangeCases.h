#pragma once

// The tempos every way in to the transport is tried with (typed in the application bar or the
// transport panel, over OSC, in a tempo cue, over the sync link): each way takes exactly the
// accepted ones and leaves the tempo (and a typed field) as it was for the rest.
#include "model/TempoRange.h"

#include <limits>
#include <vector>

namespace velunor::test
{
    struct TempoRangeCase
    {
        const char* text;   ///< as typed
        double value;       ///< as a number arrives (NaN for text that is no number)
        bool accepted;
    };

    inline const std::vector<TempoRangeCase>& tempoRangeCases()
    {
        const auto nan = std::numeric_limits<double>::quiet_NaN();
        const auto inf = std::numeric_limits<double>::infinity();

        static const std::vector<TempoRangeCase> cases {
            { "1",        TempoRange::minBpm, true },
            { "999",      TempoRange::maxBpm, true },
            { " 98.5 ",   98.5,               true },
            { "0.99",     0.99,               false },
            { "999.01",   999.01,             false },
            { "0.00001",  0.00001,            false },
            { "0",        0.0,                false },
            { "-20",      -20.0,              false },
            { "nan",      nan,                false },
            { "inf",      inf,                false },
            { "1e3",      1000.0,             false },
            { "120abc",   nan,                false },
            { "abc",      nan,                false },
            { "",         nan,                false },
            { "140",      140.0,              true },
        };

        return cases;
    }
}
