#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "app/widgets/PassMouseLabel.h"
#include "services/ScopedListener.h"
#include "model/vnProcessorListener.h"
#include "ui/panels/LevelMeter.h"
#include "ui/plugins/ProcessorSwitchButtons.h"

#include <memory>
#include <optional>

class PluginContainer;
class PluginWindowManager;
class SnapshotListBase;

/** One plug-in of a chain in the chain view: its name (renamed by a double click) and info line,
    its switches (processing, bypass, audio mute, MIDI mute, isolate, listen), the window and
    options buttons, input and output meters, and between the meters either the plug-in's
    picture or, with the setting "ShowSnapshotNamesInChain", its active snapshot's name.

    A press selects the plug-in (a right press also opens its context menu), a double click
    toggles its window, and a drag of more than 20 pixels carries it ("chainPlugin") to another
    box of its chain (a move there, or with Ctrl or Alt a copy at the end) or to a chain row.

    The plug-in is held by weak pointer: one deleted while shown leaves the box empty and inert
    until it is bound again.

    Message thread only.
*/
class ChainPlugBox final : public juce::Component,
                           public juce::Button::Listener,
                           public juce::ChangeListener,
                           public juce::DragAndDropContainer,
                           public juce::DragAndDropTarget,
                           public vnProcessorListener,
                           public juce::Label::Listener
{
public:
    ChainPlugBox (PluginWindowManager& windowManager, MeterUpdater& meterUpdater);
    ~ChainPlugBox() override;

    /** Shows the plug-in (empty: none); nothing when it is the one shown. */
    void setPlugin (std::shared_ptr<PluginContainer> plugin);

    /** The plug-in shown; empty when none is bound or it is gone. */
    std::shared_ptr<PluginContainer> getPlugin() const   { return plugin.lock(); }

    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void processorChanged (VnProcessorBase*) override;
    void processorLayoutChanged (VnProcessorBase*) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label& getNameLabel() noexcept       { return nameLabel; }
    juce::Label& getTypeLabel() noexcept       { return typeLabel; }
    juce::Label& getSnapshotLabel() noexcept   { return snapshotLabel; }
    LevelMeter& getInputMeter() noexcept       { return inputMeter; }
    LevelMeter& getOutputMeter() noexcept      { return outputMeter; }

    /** Whether the picture is drawn now (a valid thumbnail while snapshot names are not shown). */
    bool isShowingThumbnail() const;

private:
    void setUpButton (IconButton&, const juce::String& buttonName, const char* image, const char* onImage,
                      std::optional<juce::uint32> onColour);
    void refresh();
    void updateSnapshotLabel();
    void stopListeningToSnapshots();

    PluginWindowManager& windowManager;
    std::weak_ptr<PluginContainer> plugin;
    SnapshotListBase* listenedSnapshots = nullptr;   // the bound plug-in's own list, while it lives
    std::unique_ptr<juce::Drawable> busWarning;
    LevelMeter inputMeter, outputMeter;
    PassMouseLabel nameLabel { "plugNameLabel", "label text Jo" };
    juce::Label typeLabel { "typeLabel", "Plugin Type 1.0" };
    IconButton powerButton { "Power", "Toggle processing of this plugin.\nWhen processing is turned off, the plugin's DSP code is not executed, saving CPU" },
               bypassButton { "Bypass", "Toggle audio bypass.\nWhen bypass is on the audio inputs are routed directly to the outputs" },
               audioMuteButton { "Mute Audio", "Mute the audio output of this plugin" },
               midiMuteButton { "Mute Midi", "Toggle Midi Mute for this plugin.\nWhen MIDI Mute is on no new notes or controllers are sent to the plugin" },
               optionsButton { "Options", "Show options menu" },
               viewButton { "ViewPluginButton", "View / Hide the plugins editor window" },
               isolateButton { "Isolate", "Exclude plugin from all automation" },
               listenButton { "Listen to this plugin on the Listen Bus", "Listen to the output of this plugin on the Listen Bus" };
    ProcessorSwitchButtons switches { powerButton, bypassButton, audioMuteButton, midiMuteButton };
    juce::Label snapshotLabel;
    juce::Image thumbnail;
    bool showSnapshotNames = false;

    std::optional<ScopedListener<VnProcessorBase, vnProcessorListener, juce::WeakReference<VnProcessorBase>>> pluginEvents;
    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> settingsEvents;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> windowEvents, selectionEvents;   // last: go first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainPlugBox)
};
