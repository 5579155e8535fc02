#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/ShortcutKeyListener.h"
#include "model/ProcessorMidiProperties.h"
#include "services/ScopedListener.h"
#include "ui/plugins/IOBandSeperator.h"
#include "ui/plugins/MidiFilterTab.h"
#include "ui/plugins/MidiKeyZoneTab.h"
#include "ui/plugins/MidiModifiersTab.h"
#include "ui/plugins/PluginEditorBase.h"

#include <optional>

namespace AudioEngine { class Router; }
class MIDILedMeter;

/** The "MIDI" side panel of the selected processor (a plug-in or a chain): where its MIDI comes
    from and goes to, the channels it listens to, its MIDI mute and thru, a light that shows
    incoming MIDI, and the modifier, key-zone and filter tabs of its MIDI settings.

    A click on the input, output or channel text opens its menu: a plain choice replaces the
    connections (or channels), a choice with Shift or Ctrl held adds or removes just that one,
    and so does any choice once two or more are connected (AudioEngine::MidiPatchChoice).

    The panel follows the router, the processor and its MIDI settings through their change
    messages. Message thread only.
*/
class PluginMidiRoutingEditor final : public juce::Component,
                                      public PluginEditorBase,
                                      private juce::Button::Listener
{
public:
    PluginMidiRoutingEditor (PluginWindowManager* windowManager, DataModule* dataModule, AudioEngine::Router* router,
                             juce::ApplicationCommandManager& commandManager);
    ~PluginMidiRoutingEditor() override;

    /** The menus a click on the input, output or channel text opens (through ModalPrompts). */
    void showInputMenu();
    void showOutputMenu();
    void showChannelMenu();

    juce::String getInputText() const     { return inputLabel.getText(); }
    juce::String getOutputText() const    { return outputLabel.getText(); }
    juce::String getChannelText() const   { return channelLabel.getText(); }
    juce::Label& getInputLabel() noexcept          { return inputLabel; }
    juce::Label& getOutputLabel() noexcept         { return outputLabel; }
    juce::Button& getMuteButton() noexcept         { return muteButton; }
    juce::Button& getThruButton() noexcept         { return thruButton; }
    MidiModifiersTab& getModifiersTab() noexcept   { return modifiersTab; }
    MidiKeyZoneTab& getKeyZoneTab() noexcept       { return keyZoneTab; }
    MidiFilterTab& getFilterTab() noexcept         { return filterTab; }
    MIDILedMeter& getLed() noexcept                { return *led; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void processorChanged (VnProcessorBase*) override;
    void processorLayoutChanged (VnProcessorBase*) override;

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void showProcessor() override;
    void showNoProcessor() override;
    void attachToProcessor() override;
    void detachFromProcessor() override;

    void buttonClicked (juce::Button*) override;

    /** Everything the panel shows of the processor, from the processor and the router. */
    void refreshFromProcessor();
    void refreshConnectionLabels();
    void layOutAndFit();

    AudioEngine::Router* router = nullptr;

    IOBandSeperator inputsBand { "Inputs" };
    juce::Label inputLabel, channelCaption, channelLabel;
    juce::TextButton muteButton;
    IOBandSeperator outputsBand { "Outputs" };
    juce::Label outputLabel;
    juce::ToggleButton thruButton;
    MidiModifiersTab modifiersTab;
    MidiKeyZoneTab keyZoneTab;
    MidiFilterTab filterTab;
    std::unique_ptr<MIDILedMeter> led;

    using RouterEvents = ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>;
    using BlockEvents = ScopedListener<ProcessorMidiProperties, juce::ChangeListener, juce::WeakReference<ProcessorMidiProperties>>;

    // Last, so that they go first:
    std::optional<BlockEvents> blockEvents;
    std::optional<RouterEvents> routerEvents;

    std::unique_ptr<ShortcutKeyListener> shortcuts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginMidiRoutingEditor)
};
