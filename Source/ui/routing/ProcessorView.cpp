/*
 * Shows a processor's state on a row of buttons and passes clicks on to the processor or the
 * window manager. findProcessor ties the box to its current processor and must run before
 * updateButtons reads that state. Clicks change the model first; the buttons follow when the
 * processor or the window manager reports back through the listener callbacks, which lead to
 * updateButtons. The presence of an editor button depends on the processor's type and alters the
 * layout.
 */
#include "ui/routing/ProcessorView.h"

#include "app/widgets/EmbeddedDrawable.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "ui/plugins/PluginWindowManager.h"

ProcessorView::ProcessorView (PluginWindowManager& windows, int id, AudioEngine::Router& routerToUse, GraphView& owner)
    : NodeBase (id, routerToUse, owner), windowManager (windows)
{
    for (auto* button : { &powerButton, &bypassButton, &audioMuteButton, &midiMuteButton, &optionsButton, &editorButton, &isolateButton })
        addAndMakeVisible (button, -1);

    setUpButton (powerButton, "powerButton", "PowerSymbol_svg", nullptr,
                 "Toggle processing of this plugin.\nWhen processing is turned off, the plugin's DSP code is not executed, saving CPU", 0xff99eb3f);
    setUpButton (optionsButton, "optionsButton", "SmallCogWheel_svg", nullptr, "Show options menu", std::nullopt);
    setUpButton (bypassButton, "bypassButton", "BypassOffSymbol_svg", "BypassOnSymbol_svg",
                 "Toggle audio bypass.\nWhen bypass is on the audio inputs are routed directly to the outputs", 0xffff097a);
    setUpButton (audioMuteButton, "audioMuteButton", "AudioMuteOffSymbol_svg", "AudioMuteOnSymbol_svg",
                 "Mute the audio output of this plugin", 0xffff097a);
    setUpButton (midiMuteButton, "midiMuteButton", "MidiSymbolBlack_svg", "MidiMuteOn_svg",
                 "Toggle Midi Mute for this plugin.\nWhen MIDI Mute is on no new notes or controllers are sent to the plugin", 0xffff097a);
    setUpButton (editorButton, "viewPluginButton", "EyeOff_svg", "EyeOn_svg", "View / Hide the plugins editor window", std::nullopt);
    setUpButton (isolateButton, "isolateButton", "Isolate_svg", nullptr, "Exclude plugin from all automation", 0xffff097a);

    // The base class constructor cannot reach this override, so the lookup is done here, once the
    // buttons exist and before their state is first read.
    ProcessorView::findProcessor();
    windowEvents.emplace (windowManager, static_cast<juce::ChangeListener&> (*this),
                          &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
    updateButtons();
}

ProcessorView::~ProcessorView()
{
    // Both registrations end before any button is destroyed, so no callback can reach a partly
    // destroyed box.
    processorEvents.reset();
    windowEvents.reset();
}

// Prepares one button; the callers pass untranslated tooltip text, which is translated here. A
// null onImage means there is no separate picture for the on state, and without an onColour the
// button keeps its own background.
void ProcessorView::setUpButton (IconButton& button, const juce::String& buttonName, const char* image, const char* onImage,
                                 const juce::String& tooltip, std::optional<juce::uint32> onColour)
{
    button.setName (buttonName);
    auto normal = createEmbeddedDrawable (image);
    auto on = onImage != nullptr ? createEmbeddedDrawable (onImage) : nullptr;
    button.setImages (normal.get(), nullptr, on.get());
    button.addListener (this);
    button.setTooltip (juce::translate (tooltip));

    if (onColour)
        button.setBackgroundOnColour (juce::Colour (*onColour));
}

//==============================================================================
VnProcessorBase* ProcessorView::getShownProcessor() const
{
    // A cast of a null pointer gives null, so a missing processor and one of another type give the
    // same result, and callers need a single test.
    auto* model = getModelProcessor();
    return dynamic_cast<PluginContainer*> (model) != nullptr || dynamic_cast<ProcessorChain*> (model) != nullptr ? model : nullptr;
}

PluginContainer* ProcessorView::getPlugin() const
{
    return dynamic_cast<PluginContainer*> (getModelProcessor());
}

ProcessorChain* ProcessorView::getChain() const
{
    return dynamic_cast<ProcessorChain*> (getModelProcessor());
}

void ProcessorView::findProcessor()
{
    NodeBase::findProcessor();
    auto* model = getShownProcessor();

    // The same processor keeps its registration. The null test matters because a weak reference to
    // a deleted processor also reads as null and would compare equal to a missing model; that case
    // has to go on, to drop the registration and hide the editor button.
    if (processorEvents.has_value() && processorEvents->getBroadcaster() == model && model != nullptr)
        return;

    processorEvents.reset();

    if (model != nullptr)
        processorEvents.emplace (*model, static_cast<vnProcessorListener&> (*this),
                                 &VnProcessorBase::addProcessorListener, &VnProcessorBase::removeProcessorListener);

    // The old visibility is kept for comparison because resized gives the isolate button a
    // different place when the editor button is hidden. A box that turns out to hold a chain hides
    // the button and is laid out again.
    const auto hadEditor = editorButton.isVisible();
    editorButton.setVisible (getPlugin() != nullptr);

    if (hadEditor != editorButton.isVisible())
        resized();
}

void ProcessorView::updateButtons()
{
    auto* model = getShownProcessor();

    if (model == nullptr)
        return;

    // The states are set without notification, as a refresh from the model must not come back as a
    // click and change the model again.
    switches.show (*model);
    isolateButton.setToggleState (model->isIsolated(), juce::dontSendNotification);

    // Whether the window is open is known to the window manager, not the processor, which is why
    // the box listens to both.
    if (getPlugin() != nullptr)
        editorButton.setToggleState (windowManager.isWindowOpen (getNodeId()), juce::dontSendNotification);
}

//==============================================================================
void ProcessorView::resized()
{
    NodeBase::resized();

    const auto labelWidth = getLabelWidth();
    const auto x0 = labelWidth + 6;
    // Four columns share the width between the side labels, less 10 pixels of margin. With a width
    // of 190 and labels of 40, step is (190 - 80 - 10) / 4 = 25 and size 24; the columns start at
    // 46, 71, 96 and 121, and the second row at 63.
    const auto step = (getWidth() - 2 * labelWidth - 10) / 4;
    const auto size = step - 1;
    const auto row1 = 38;
    const auto row2 = step + 38;

    powerButton.setBounds (x0, row1, size, size);
    bypassButton.setBounds (x0 + step, row1, size, size);
    audioMuteButton.setBounds (x0 + 2 * step, row1, size, size);
    midiMuteButton.setBounds (x0 + 3 * step, row1, size, size);
    optionsButton.setBounds (x0, row2, size, size);

    if (editorButton.isVisible())
    {
        editorButton.setBounds (x0 + step, row2, size, size);
        isolateButton.setBounds (x0 + 2 * step, row2, size, size);
    }
    else
    {
        // Isolate moves into the free editor place, so the second row has no gap.
        isolateButton.setBounds (x0 + step, row2, size, size);
    }
}

void ProcessorView::paint (juce::Graphics& g)
{
    NodeBase::paint (g);

    // Tests the model processor itself, not getShownProcessor, so the frame does not depend on its
    // being a plug-in or a chain.
    if (auto* model = getModelProcessor(); model != nullptr && model->isSelected())
    {
        g.setColour (juce::Colour (0xff379bc0));
        g.drawRect (2, 2, getWidth() - 4, getHeight() - 4, 2);
    }
}

//==============================================================================
void ProcessorView::buttonClicked (juce::Button* button)
{
    auto* model = getShownProcessor();

    // toggle gets the first chance at the click; when it returns true the click has been dealt
    // with, and the remaining buttons are not compared.
    if (model == nullptr || switches.toggle (*model, button))
        return;

    if (button == &editorButton)
    {
        if (getPlugin() != nullptr)
            windowManager.toggleWindow (getNodeId());
    }
    else if (button == &optionsButton)
    {
        windowManager.showProcessorMenu (getNodeId(), this);
    }
    else if (button == &isolateButton)
    {
        // A chain takes the new state through setIsolateAll, a plug-in through setIsolated; both
        // get the opposite of the state the processor has now, not of what the button shows.
        if (auto* chain = getChain())
            chain->setIsolateAll (! chain->isIsolated());
        else
            model->setIsolated (! model->isIsolated(), true);
    }
}

void ProcessorView::mouseDown (const juce::MouseEvent& e)
{
    // The safe pointer becomes null if the box is deleted while the base class handles the press;
    // after that no member may be touched.
    juce::Component::SafePointer<ProcessorView> safeThis (this);
    NodeBase::mouseDown (e);

    if (safeThis != nullptr && getModelProcessor() != nullptr)
        windowManager.selectProcessor ((unsigned int) getNodeId());
}

void ProcessorView::mouseDoubleClick (const juce::MouseEvent&)
{
    // Chains have no editor window here, so a double click on one does nothing.
    if (getPlugin() != nullptr)
        windowManager.toggleWindow (getNodeId());
}

//==============================================================================
void ProcessorView::processorChanged (VnProcessorBase*)
{
    updateButtons();
}

void ProcessorView::processorLayoutChanged (VnProcessorBase*)
{
    // A layout change concerns the pins, so the buttons are left as they are.
    updatePins();
}

void ProcessorView::processorNameChanged (VnProcessorBase*)
{
    repaint();
}

void ProcessorView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The broadcaster registered in the constructor is the window manager, so a window opened or
    // closed elsewhere also updates the editor button.
    updateButtons();
}
