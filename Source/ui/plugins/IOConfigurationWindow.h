#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginContainer;

/** The bus-layout editor of one hosted plug-in, shown in a call-out box: one row per input and
    output bus with its name and a "Number of channels" choice of the counts the plug-in's bus
    accepts. A choice applies at once.

    The plug-in's processing is suspended while the window exists, and the window says so at
    its bottom; it resumes, with its channels re-read, when the window goes.

    Message thread only.
*/
class IOConfigurationWindow final : public juce::Component
{
public:
    explicit IOConfigurationWindow (PluginContainer& processor);
    ~IOConfigurationWindow() override;

    /** One bus: its name and its channel-count choice (item id = channel count). */
    class BusConfigComp final : public juce::Component
    {
    public:
        BusConfigComp (PluginContainer& processor, bool isInput, int busIndex);

        juce::ComboBox& getChannelChoice() noexcept   { return channels; }
        void resized() override;

    private:
        PluginContainer& processor;
        const bool isInput;
        const int busIndex;
        juce::Label name, caption { {}, "Number of channels" };
        juce::ComboBox channels;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusConfigComp)
    };

    int getNumBusComps (bool isInput) const noexcept   { return (isInput ? inputBusComps : outputBusComps).size(); }
    BusConfigComp* getBusComp (bool isInput, int index) const noexcept   { return (isInput ? inputBusComps : outputBusComps)[index]; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::OwnedArray<BusConfigComp> inputBusComps, outputBusComps;
    juce::Label busConfigurationLabel, inputBusesLabel, outputBusesLabel, infoLabel;
    PluginContainer& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOConfigurationWindow)
};
