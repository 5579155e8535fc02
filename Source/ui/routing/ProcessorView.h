#pragma once

#include "app/widgets/IconButton.h"
#include "services/ScopedListener.h"
#include "model/vnProcessorListener.h"
#include "ui/plugins/ProcessorSwitchButtons.h"
#include "ui/routing/NodeBase.h"

#include <optional>

class PluginContainer;
class PluginWindowManager;
class ProcessorChain;

/** The wire-view box of a plug-in or a chain that is not inside a chain. Below the name it has
    the processor's switches: power, bypass, audio mute, MIDI mute (with Ctrl or the right
    button the other plug-ins of the same chain, or outside chains, get the opposite), options
    menu, editor window (plug-ins only) and isolate. The switches show the processor's state,
    never the click. A press also selects the processor everywhere; a double click on a plug-in
    opens or closes its window; the box is framed while its processor is selected.

    The processor is looked up through the router; the box listens to it through a weak
    reference, so a processor that goes first is simply no longer heard. A box whose processor
    is neither a plug-in nor a chain is a plain node whose buttons do nothing.

    Message thread only.
*/
class ProcessorView final : public NodeBase,
                            private vnProcessorListener,
                            private juce::Button::Listener,
                            private juce::ChangeListener
{
public:
    ProcessorView (PluginWindowManager& windowManager, int nodeId, AudioEngine::Router& router, GraphView& graph);
    ~ProcessorView() override;

    void findProcessor() override;

    /** Sets the buttons to the processor's state, without notification. */
    void updateButtons();

    IconButton& getPowerButton() noexcept       { return powerButton; }
    IconButton& getBypassButton() noexcept      { return bypassButton; }
    IconButton& getAudioMuteButton() noexcept   { return audioMuteButton; }
    IconButton& getMidiMuteButton() noexcept    { return midiMuteButton; }
    IconButton& getOptionsButton() noexcept     { return optionsButton; }
    IconButton& getEditorButton() noexcept      { return editorButton; }
    IconButton& getIsolateButton() noexcept     { return isolateButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    void processorChanged (VnProcessorBase*) override;
    void processorLayoutChanged (VnProcessorBase*) override;
    void processorNameChanged (VnProcessorBase*) override;
    void processorStateChanged (VnProcessorBase*) override {}
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** The model processor when it is a plug-in or a chain, else null. */
    VnProcessorBase* getShownProcessor() const;
    PluginContainer* getPlugin() const;
    ProcessorChain* getChain() const;
    void setUpButton (IconButton&, const juce::String& componentName, const char* image, const char* onImage,
                      const juce::String& tooltip, std::optional<juce::uint32> onColour);

    PluginWindowManager& windowManager;
    IconButton powerButton { "Power", {} },
               bypassButton { "Bypass", {} },
               audioMuteButton { "Mute Audio", {} },
               midiMuteButton { "Mute Midi", {} },
               optionsButton { "Options", {} },
               editorButton { "ViewPluginButton", {} },
               isolateButton { "Isolate", {} };
    ProcessorSwitchButtons switches { powerButton, bypassButton, audioMuteButton, midiMuteButton };

    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> windowEvents;
    std::optional<ScopedListener<VnProcessorBase, vnProcessorListener, juce::WeakReference<VnProcessorBase>>> processorEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessorView)
};
