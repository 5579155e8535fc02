#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The juce::AudioProcessor overrides that the program's own processors do not use: no tail, no
    MIDI in or out, no editor, no programs, no state of their own and nothing to release.

    A processor derives from PlainProcessor<juce::AudioProcessor> (or <juce::AudioPluginInstance>,
    <VnProcessorBase>, ...) and writes only what it does; where one of these answers differs for
    it (a chain takes MIDI, a chain releases its plug-ins), it overrides that one.
*/
template <typename Base>
class PlainProcessor : public Base
{
public:
    using Base::Base;

    void releaseResources() override                            {}
    double getTailLengthSeconds() const override                { return 0.0; }
    bool acceptsMidi() const override                           { return false; }
    bool producesMidi() const override                          { return false; }
    juce::AudioProcessorEditor* createEditor() override         { return nullptr; }
    bool hasEditor() const override                             { return false; }
    int getNumPrograms() override                               { return 0; }
    int getCurrentProgram() override                            { return 0; }
    void setCurrentProgram (int) override                       {}
    const juce::String getProgramName (int) override            { return {}; }
    void changeProgramName (int, const juce::String&) override  {}

    /** Leaves the destination as it is. */
    void getStateInformation (juce::MemoryBlock&) override      {}
    void setStateInformation (const void*, int) override        {}
};
