#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The base of the program's own plug-in types: a plug-in instance that does nothing.

    It has JUCE's default buses (a stereo input "Input" and a stereo output "Output", both off
    by default), no editor, no programs, no state, no MIDI, and its audio passes unchanged.
    Subclasses override what they need.
*/
class InternalPlugin : public juce::AudioPluginInstance
{
public:
    InternalPlugin() = default;
    ~InternalPlugin() override = default;

    /** The identifier every built-in type reports as its file or identifier. */
    static constexpr const char* internalIdentifier = "MarvessaInternal";

    //==============================================================================
    const juce::String getName() const override   { return "Internal"; }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}

    using juce::AudioProcessor::processBlock;
    // audio thread: no locks, no allocation
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    double getTailLengthSeconds() const override   { return 0.0; }
    bool acceptsMidi() const override              { return false; }
    bool producesMidi() const override             { return false; }

    juce::AudioProcessorEditor* createEditor() override   { return nullptr; }
    bool hasEditor() const override                       { return false; }

    int getNumPrograms() override                               { return 0; }
    int getCurrentProgram() override                            { return 0; }
    void setCurrentProgram (int) override                       {}
    const juce::String getProgramName (int) override            { return {}; }
    void changeProgramName (int, const juce::String&) override  {}

    /** Leaves the destination as it is. */
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    /** Sets the format "internal", the descriptive name "internal", the identifier
        "MarvessaInternal" with its hash as unique id and the category "Effect"; every other
        field stays as it was. */
    void fillInPluginDescription (juce::PluginDescription& description) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPlugin)
};
