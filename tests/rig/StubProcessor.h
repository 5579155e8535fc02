#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace velunor::test
{
    /** The parts of a juce::AudioProcessor that test processors do not care about: no tail, no
        editor, one program, no state, MIDI in and out. A test processor derives from
        StubProcessor<juce::AudioProcessor> (or <VnProcessorBase>, ...) and writes only what its
        test is about, overriding any of these where it matters. */
    template <typename Base>
    class StubProcessor : public Base
    {
    public:
        using Base::Base;

        void releaseResources() override {}
        double getTailLengthSeconds() const override                { return 0.0; }
        bool acceptsMidi() const override                           { return true; }
        bool producesMidi() const override                          { return true; }
        juce::AudioProcessorEditor* createEditor() override         { return nullptr; }
        bool hasEditor() const override                             { return false; }
        int getNumPrograms() override                               { return 1; }
        int getCurrentProgram() override                            { return 0; }
        void setCurrentProgram (int) override                       {}
        const juce::String getProgramName (int) override            { return {}; }
        void changeProgramName (int, const juce::String&) override  {}
        void getStateInformation (juce::MemoryBlock&) override      {}
        void setStateInformation (const void*, int) override        {}
    };
}
