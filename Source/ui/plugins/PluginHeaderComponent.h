#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "app/widgets/PassMouseLabel.h"
#include "services/ScopedListener.h"
#include "model/vnProcessorListener.h"
#include "ui/panels/LevelMeter.h"
#include "ui/plugins/ProcessorSwitchButtons.h"

#include <optional>

class PluginContainer;
class PluginWindowManager;

/** The bar of a plug-in's header window: the plug-in's name (renamed by a double click) and
    type, its input and output meters, the processing, bypass, audio-mute, MIDI-mute and isolate
    switches, an options button and a close button.

    Its width is the editor window's width + 1 at the desktop's global scale taken when the bar is
    made (at least 30; 400 x 100 without an editor window); it follows the editor window's size.
    Below 350 pixels the switches and meters go to a second row (66 high); with the plug-in's
    "Show buttons in plugin window" off the bar is 16 high with only the labels, options and
    close (getHeaderHeight).

    The switches show the processor's state only: a click asks the processor to change, and the
    switch follows when the processor says it changed. A Ctrl or right click on MIDI mute is
    exclusive: the other plug-ins of the same chain (or every other stand-alone plug-in) get the
    opposite state.

    The bar's background, its type label and its name label let presses and drags through to the
    header window, so the bar is the handle by which the user drags the window pair.

    It holds the plug-in by weak reference: the window manager closes a plug-in's windows before
    the plug-in goes. Message thread only.
*/
class PluginHeaderComponent final : public juce::Component,
                                    private juce::Button::Listener,
                                    public juce::DragAndDropTarget,
                                    private vnProcessorListener,
                                    private juce::ComponentListener,
                                    private juce::Label::Listener
{
public:
    /** The editor window may be null; the meters tick with the meter updater. */
    PluginHeaderComponent (juce::Component* editorWindow, PluginContainer& plugin, PluginWindowManager& manager,
                           MeterUpdater& meterUpdater);
    ~PluginHeaderComponent() override;

    static constexpr int rowHeight = 33;
    static constexpr int chainStripWidth = 15;

    /** How far below the header window's top the editor window stands: 16 with the buttons
        hidden, 66 in two rows, else 33. */
    int getHeaderHeight() const noexcept;

    /** Width from the editor window, two rows when narrow, height getHeaderHeight. */
    void updateSize();

    /** Hides or shows the five switches and both meters, then updates the size. */
    void setButtonsHidden (bool shouldBeHidden);

    bool areButtonsHidden() const noexcept   { return buttonsHidden; }
    bool isInTwoRows() const noexcept        { return twoRows; }

    LevelMeter& getInputMeter() noexcept     { return inputMeter; }
    LevelMeter& getOutputMeter() noexcept    { return outputMeter; }
    juce::Label& getNameLabel() noexcept     { return nameLabel; }

    void resized() override;
    void paint (juce::Graphics&) override;

    /** A row of the plug-in snapshot panel ("PluginSnapshotListItem") dropped on the bar copies
        its snapshot into this plug-in's list; the list refuses one of another plug-in type with
        "Wrong Snapshot Type". */
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

private:
    void buttonClicked (juce::Button*) override;
    void processorChanged (VnProcessorBase*) override;
    void processorNameChanged (VnProcessorBase*) override;
    void processorStateChanged (VnProcessorBase*) override;
    void processorLayoutChanged (VnProcessorBase*) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;

    void closeClicked();
    void optionsClicked();

    juce::Component* editorWindow = nullptr;   // owned by the header window, which owns this bar too
    juce::WeakReference<PluginContainer> plugin;
    PluginWindowManager& manager;
    const unsigned int processorId;
    float scale = 1.0f;
    bool twoRows = false;
    bool buttonsHidden = false;

    LevelMeter inputMeter;
    LevelMeter outputMeter;
    PassMouseLabel nameLabel { "plugNameLabel", "label text Jo" };
    juce::Label typeLabel { "typeLabel", "Plugin Type 1.0" };
    IconButton powerButton { "Power", "Turn Processing On/Off" };
    IconButton bypassButton { "Bypass", "Bypass Plugin" };
    IconButton audioMuteButton { "Mute Audio", "Mute Audio Output" };
    IconButton midiMuteButton { "Mute Midi", "Mute Midi Input" };
    IconButton closeButton { "Close", {} };
    IconButton optionsButton { "Options", {} };
    IconButton isolateButton { "Isolate", "Excludes this plugin from all automation" };
    ProcessorSwitchButtons switches { powerButton, bypassButton, audioMuteButton, midiMuteButton };
    std::optional<ScopedListener<VnProcessorBase, vnProcessorListener, juce::WeakReference<VnProcessorBase>>> processorEvents;
    std::optional<ScopedListener<juce::Component, juce::ComponentListener>> editorWindowEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginHeaderComponent)
};
