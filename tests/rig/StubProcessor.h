#pragma once

#include "model/PlainProcessor.h"

namespace velunor::test
{
    /** The parts of a juce::AudioProcessor that test processors do not care about: the program's
        PlainProcessor (no tail, no editor, no state, nothing to release) with MIDI in and out and
        one program. A test processor derives from StubProcessor<juce::AudioProcessor> (or
        <VnProcessorBase>, ...) and writes only what its test is about, overriding any of these
        where it matters. */
    template <typename Base>
    class StubProcessor : public PlainProcessor<Base>
    {
    public:
        using PlainProcessor<Base>::PlainProcessor;

        bool acceptsMidi() const override    { return true; }
        bool producesMidi() const override   { return true; }
        int getNumPrograms() override        { return 1; }
    };
}
