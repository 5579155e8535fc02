#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "app/widgets/IconButton.h"
#include "model/ProcessorAddRemoveListener.h"
#include "services/ScopedListener.h"

#include <optional>

class PluginContainer;
class ProcessorManager;

/** The bus-layout editor of one hosted plug-in, shown in a call-out box: a column of input buses
    and a column of output buses, each bus with its name and a menu of every channel layout the
    plug-in's bus accepts (named layouts first, then the "Ambisonic" and "Discreet channels"
    sub-menus), and under each column the buttons that add and remove a bus.

    A chosen layout goes to the hosted plug-in's bus first and to the container's bus only once
    the plug-in took it, so the two never disagree; a layout either refuses is reported and the
    menu shows the bus's layout again. After a change the router drops the connections that no
    longer fit.

    The plug-in's processing is suspended while the window exists, and the window says so at its
    bottom. The plug-in is held weakly: when it is removed from the project the window forgets
    it and closes its call-out box, and only a plug-in that still exists is resumed.

    Message thread only.
*/
class IOConfigurationWindow final : public juce::Component,
                                    private juce::Button::Listener,
                                    private juce::ChangeListener,
                                    private ProcessorAddRemoveListener
{
public:
    explicit IOConfigurationWindow (PluginContainer& processor);
    ~IOConfigurationWindow() override;

    /** One bus: its name, the caption "Number of channels" and the menu of its layouts. */
    class BusConfigComp final : public juce::Component,
                                public juce::ChangeBroadcaster
    {
    public:
        BusConfigComp();
        ~BusConfigComp() override;

        /** Fills the panel from the hosted plug-in's bus of that direction and index; nothing
            changes when the plug-in has no such bus. */
        void setBus (PluginContainer& container, int busIndex, bool isInput);

        /** Applies a layout to the bus: the hosted plug-in's first, then the container's. True
            when both took it (the channels are refreshed and the window rebuilds); false after a
            refusal, which is reported and leaves both buses as they were. */
        bool applyLayout (const juce::AudioChannelSet& layout);

        juce::ComboBox& getChannelCombo() noexcept   { return channelCombo; }
        juce::String getBusName() const              { return busLabel.getText(); }

        void paint (juce::Graphics&) override;
        void resized() override;

    private:
        void reportRefusal (const juce::AudioChannelSet& layout) const;

        juce::ComboBox channelCombo;
        juce::Label busLabel, channelsLabel;
        juce::WeakReference<PluginContainer> container;
        int busIndex = 0;
        bool isInput = true;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BusConfigComp)
    };

    /** Rebuilds every bus panel and the buttons from the plug-in, and sets the window's size. */
    void update();

    /** The plug-in edited; null once it has been removed. */
    PluginContainer* getPlugin() const noexcept;

    int getNumBusComps (bool isInput) const noexcept   { return (isInput ? inputBusComps : outputBusComps).size(); }
    BusConfigComp* getBusComp (bool isInput, int index) const noexcept   { return (isInput ? inputBusComps : outputBusComps)[index]; }
    juce::Button& getAddBusButton (bool isInput) noexcept      { return isInput ? addInputBusButton : addOutputBusButton; }
    juce::Button& getRemoveBusButton (bool isInput) noexcept   { return isInput ? removeInputBusButton : removeOutputBusButton; }
    juce::Component& getContent (bool isInput) noexcept        { return isInput ? inputContent : outputContent; }
    juce::Viewport& getViewport (bool isInput) noexcept        { return isInput ? inputViewport : outputViewport; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void processorAdded (std::shared_ptr<VnProcessorBase>) override {}
    void processorRemoved (VnProcessorBase*) override;
    void updateColumn (juce::OwnedArray<BusConfigComp>& comps, juce::Component& content, bool isInput);
    void layOutColumn (juce::Component& content, juce::OwnedArray<BusConfigComp>& comps, juce::Button& add, juce::Button& remove, int width);

    juce::OwnedArray<BusConfigComp> inputBusComps, outputBusComps;
    juce::Label busConfigurationLabel, inputBusesLabel, outputBusesLabel;
    IconButton addInputBusButton { "addInpBus", juce::translate ("Add input bus") },
               removeInputBusButton { "removeInpBus", juce::translate ("Remove input bus") },
               addOutputBusButton { "addInpBus", juce::translate ("Add output bus") },
               removeOutputBusButton { "removeInpBus", juce::translate ("Remove output bus") };
    juce::Component inputContent, outputContent;
    juce::Viewport inputViewport, outputViewport;
    juce::Label infoLabel;
    juce::WeakReference<PluginContainer> processor;

    std::optional<ScopedListener<ProcessorManager, ProcessorAddRemoveListener>> removals;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOConfigurationWindow)
};
