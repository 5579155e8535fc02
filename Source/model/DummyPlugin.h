#pragma once

#include "model/InternalPlugin.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The placeholder of a plug-in that could not be created on this machine.

    It keeps the missing plug-in's description and its state chunk, so that a project that holds
    it is saved with the missing plug-in's identifier, names and state, and it can later be
    swapped for a real instance. Audio and MIDI pass through unchanged; its editor explains what
    happened and what to do.
*/
class DummyPlugin final : public InternalPlugin
{
public:
    /** The explanatory editor of the placeholder (400 × 300). */
    class DummyPluginUi final : public juce::AudioProcessorEditor
    {
    public:
        explicit DummyPluginUi (DummyPlugin& owner);

        /** Tells the owner that its editor goes away. */
        ~DummyPluginUi() override;

        void paint (juce::Graphics& g) override;

        const juce::String& getMessage() const noexcept   { return message; }
        const juce::String& getAdvice() const noexcept    { return advice; }

    private:
        juce::String message, advice;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DummyPluginUi)
    };

    /** Stands in for the plug-in of that description (every field is kept). The state starts
        empty. */
    explicit DummyPlugin (const juce::PluginDescription& missingPlugin);
    ~DummyPlugin() override;

    /** The descriptive name, a blank and the format name in parentheses: "Reverb (VST3)". */
    const juce::String getName() const override;

    bool canAddBus (bool) const override        { return true; }
    bool acceptsMidi() const override           { return true; }
    bool producesMidi() const override          { return true; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override             { return true; }

    /** The destination becomes a copy of the kept chunk. */
    void getStateInformation (juce::MemoryBlock& destData) override;

    /** Keeps a copy of the data; a size of 0 or less (or no data) empties the chunk. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The description becomes a copy of the missing plug-in's, every field. */
    void fillInPluginDescription (juce::PluginDescription& description) const override;

private:
    juce::PluginDescription description;
    juce::MemoryBlock state;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DummyPlugin)
};
