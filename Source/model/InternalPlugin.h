#pragma once

#include "model/PlainProcessor.h"

/** The base of the program's own plug-in types: a plug-in instance that does nothing.

    It has JUCE's default buses (a stereo input "Input" and a stereo output "Output", both off
    by default), no editor, no programs, no state, no MIDI, and its audio passes unchanged.
    Subclasses override what they need.
*/
class InternalPlugin : public PlainProcessor<juce::AudioPluginInstance>
{
public:
    InternalPlugin() = default;
    ~InternalPlugin() override = default;

    /** The identifier every built-in type reports as its file or identifier. */
    static constexpr const char* internalIdentifier = "MarvessaInternal";

    //==============================================================================
    const juce::String getName() const override   { return "Internal"; }

    void prepareToPlay (double, int) override {}

    using juce::AudioProcessor::processBlock;
    // audio thread: no locks, no allocation
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}

    /** Sets the format "internal", the descriptive name "internal", the identifier
        "MarvessaInternal" with its hash as unique id and the category "Effect"; every other
        field stays as it was. */
    void fillInPluginDescription (juce::PluginDescription& description) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPlugin)
};
