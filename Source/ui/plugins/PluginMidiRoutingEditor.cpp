/*
 * Shows and edits the MIDI side of one processor: its input and output connections, channels, mute
 * and thru, with three tabs for further settings. The processor in view is held in a member that
 * can be null, so the handlers test it before use. Changes from the router and from the
 * processor's MIDI properties lead to refreshFromProcessor, which reads everything again and fits
 * the height. Clicks on the labels open menus whose results go to the router or the processor, and
 * button clicks go to the processor. Controls are refreshed without notifications, so showing a
 * state does not write it back.
 */
#include "ui/plugins/PluginMidiRoutingEditor.h"

#include "services/ModalPrompts.h"
#include "app/widgets/EmbeddedDrawable.h"
#include "control/MidiHandler.h"
#include "control/MidiOutputDevice.h"
#include "control/MidiOutputDeviceList.h"
#include "engine/MidiPatchChoice.h"
#include "engine/Router.h"
#include "engine/RoutingMenus.h"
#include "model/DataModule.h"
#include "model/VnProcessorBase.h"
#include "ui/panels/MIDILedMeter.h"

namespace
{
    // Serves both as the menu item ID and as the channel value passed to the processor for "All",
    // so it has to stay clear of the channels 1 to 16.
    constexpr int allChannelsItem = 99;

    // Expects text and tooltip already translated, and shows them as they are.
    void setUpMidiPanelLabel (juce::Label& label, const char* name, const juce::String& text,
                              juce::Colour colour = juce::Colours::white, const juce::String& tooltip = {})
    {
        label.setName (name);
        label.setText (text, juce::dontSendNotification);
        label.setTooltip (tooltip);
        label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, colour);
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    }
}

PluginMidiRoutingEditor::PluginMidiRoutingEditor (PluginWindowManager* windows, DataModule* root, AudioEngine::Router* midiRouter,
                                                  juce::ApplicationCommandManager& commandManager)
    : PluginEditorBase (windows, root),
      router (midiRouter)
{
    setComponentID ("midi-routing-panel");
    // Lets changeListenerCallback refresh the panel for a processor even when the plugin pointer
    // is null.
    showsAnyProcessor = true;

    inputsBand.setTitle (juce::translate ("Inputs"), juce::Colour (0xff25a7fc));
    addAndMakeVisible (inputsBand);
    outputsBand.setTitle (juce::translate ("Outputs"), juce::Colour (0xfffca525));
    addAndMakeVisible (outputsBand);

    setUpMidiPanelLabel (inputLabel, "midiInputLabel", juce::translate ("Not Connected"));
    setUpMidiPanelLabel (channelCaption, "ChLabelLabel", juce::translate ("Ch:"), juce::Colour (0xffa9a9a9));
    setUpMidiPanelLabel (channelLabel, "ChLabel", juce::translate ("All"), juce::Colours::white,
                         juce::translate ("Click to select incoming midi channel"));
    setUpMidiPanelLabel (outputLabel, "midiOutputLabel", juce::translate ("Not Connected"));

    for (auto* label : { &inputLabel, &channelCaption, &channelLabel, &outputLabel })
        addAndMakeVisible (label);

    muteButton.setName ("midiMuteButton");
    muteButton.setButtonText (juce::translate ("Mute"));
    muteButton.setTooltip (juce::translate ("Mute MIDI input (See manual for details)"));
    muteButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffff097a));
    // Placed once here, as its position does not depend on the width; resized does not touch it.
    muteButton.setBounds (5, 47, 64, 24);
    muteButton.addListener (this);
    addAndMakeVisible (muteButton);

    thruButton.setName ("midiThruCheck");
    thruButton.setButtonText (juce::translate ("Midi thru"));
    thruButton.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    thruButton.addListener (this);
    addAndMakeVisible (thruButton);

    addAndMakeVisible (modifiersTab);
    addAndMakeVisible (keyZoneTab);
    addAndMakeVisible (filterTab);

    auto ledOn = createEmbeddedDrawable ("MidiSymbolBlue_svg");
    auto ledOff = createEmbeddedDrawable ("MidiSymbolBlack_svg");
    led = std::make_unique<MIDILedMeter> (ledOn.get(), ledOff.get());
    led->setName ("midiIndicator");
    addAndMakeVisible (*led);

    shortcuts = std::make_unique<ShortcutKeyListener> (*commandManager.getKeyMappings());
    addKeyListener (shortcuts.get());

    // Clicks on these labels are delivered to the panel's mouseDown, which tells them apart by
    // eventComponent. The destructor removes the same three.
    for (auto* label : { &inputLabel, &outputLabel, &channelLabel })
        label->addMouseListener (this, false);

    // The registration is given both the add and the remove function, and the destructor resets
    // it. Without a router there is nothing to listen to, and the connection labels show "--".
    if (router != nullptr)
        routerEvents.emplace (*router, static_cast<juce::ChangeListener&> (*this),
                              &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);

    // Must follow the creation of the LED meter: setSize calls resized, which dereferences it, and
    // so does showNoProcessor. The selection is followed last, when every control exists and has
    // its empty state.
    setSize (233, 200);
    showNoProcessor();
    layOutAndFit();
    followCurrentSelection();
}

PluginMidiRoutingEditor::~PluginMidiRoutingEditor()
{
    for (auto* label : { &inputLabel, &outputLabel, &channelLabel })
        label->removeMouseListener (this);

    // The listener is taken off the panel before the member that owns it is destroyed.
    if (shortcuts != nullptr)
        removeKeyListener (shortcuts.get());

    routerEvents.reset();
    blockEvents.reset();
}

//==============================================================================
void PluginMidiRoutingEditor::showProcessor()
{
    // Enabling comes from here and not from refreshFromProcessor, so a plain change message leaves
    // the enabled state alone.
    setEnabled (true);
    refreshFromProcessor();
}

void PluginMidiRoutingEditor::showNoProcessor()
{
    setEnabled (false);
    // The LED meter and the tabs are given null so that they stop showing the processor that was
    // in view.
    led->setSource (nullptr);

    modifiersTab.setProcessor (nullptr);
    keyZoneTab.setProcessor (nullptr);
    filterTab.setProcessor (nullptr);
    // Giving the tabs a new processor can change their heights, so the fixed bounds are applied
    // again.
    resized();

    for (auto* label : { &inputLabel, &outputLabel, &channelLabel })
        label->setText ("--", juce::dontSendNotification);

    muteButton.setToggleState (false, juce::dontSendNotification);
    thruButton.setToggleState (false, juce::dontSendNotification);
}

void PluginMidiRoutingEditor::attachToProcessor()
{
    // Needs a current processor, which is dereferenced without a test. The panel listens to its
    // MIDI properties object, so the registration has to be dropped when the processor changes.
    blockEvents.emplace (processor->getMidiProperties(), static_cast<juce::ChangeListener&> (*this),
                         &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
}

void PluginMidiRoutingEditor::detachFromProcessor()
{
    blockEvents.reset();
}

void PluginMidiRoutingEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The base class handles the message first, and the processor is read only afterwards, so the
    // refresh uses whatever is current by then.
    PluginEditorBase::changeListenerCallback (source);

    if (processor != nullptr && (plugin != nullptr || showsAnyProcessor))
        refreshFromProcessor();
}

// A light update of the mute button and the channel text only. The argument is ignored: the values
// come from the processor in view.
void PluginMidiRoutingEditor::processorChanged (VnProcessorBase*)
{
    if (auto* p = processor.get())
    {
        muteButton.setToggleState (p->isMidiMuted(), juce::dontSendNotification);
        channelLabel.setText (p->getMidiChannelsText(), juce::dontSendNotification);
    }
}

void PluginMidiRoutingEditor::processorLayoutChanged (VnProcessorBase*)
{
    // Runs the full refresh, because a new layout can change whether the processor has MIDI input
    // or output, and with it the connection labels.
    if (processor != nullptr)
        showProcessor();
}

//==============================================================================
void PluginMidiRoutingEditor::refreshFromProcessor()
{
    auto* p = processor.get();

    // The steps below use the processor directly, so with none the panel is left as it was;
    // showNoProcessor is what clears it.
    if (p == nullptr)
        return;

    refreshConnectionLabels();
    led->setSource (p);

    // With a notification, setting the state would count as a click and buttonClicked would write
    // the value back to the processor.
    thruButton.setToggleState (p->getMidiProperties().isMidiThru(), juce::dontSendNotification);
    muteButton.setToggleState (p->isMidiMuted(), juce::dontSendNotification);

    modifiersTab.setProcessor (p);
    keyZoneTab.setProcessor (p);
    filterTab.setProcessor (p);
    // Comes after the tabs have their processor, since they may have changed height on receiving
    // it.
    layOutAndFit();
}

void PluginMidiRoutingEditor::refreshConnectionLabels()
{
    auto* p = processor.get();

    // Connection texts need both the processor and the router; with either missing, all three
    // labels show the placeholder.
    if (p == nullptr || router == nullptr)
    {
        for (auto* label : { &inputLabel, &outputLabel, &channelLabel })
            label->setText ("--", juce::dontSendNotification);

        return;
    }

    const AudioEngine::RoutingMenus menus (*router);
    const auto id = p->getProcessorId();

    // A previous processor without MIDI may have left these disabled, so both are enabled first
    // and switched off again below where needed.
    inputLabel.setEnabled (true);
    outputLabel.setEnabled (true);
    inputLabel.setText (menus.getMidiConnectionText (id, true, nullptr), juce::dontSendNotification);
    outputLabel.setText (menus.getMidiConnectionText (id, false, nullptr), juce::dontSendNotification);
    channelLabel.setText (p->getMidiChannelsText(), juce::dontSendNotification);

    // Overrides the connection text set above. The disabled look goes with the menu: showInputMenu
    // returns early for such a processor, as showOutputMenu does for one without MIDI output.
    if (! p->hasMidiInput())
    {
        inputLabel.setText (juce::translate ("Not supported"), juce::dontSendNotification);
        inputLabel.setEnabled (false);
    }

    if (! p->hasMidiOutput())
    {
        outputLabel.setText (juce::translate ("Not supported"), juce::dontSendNotification);
        outputLabel.setEnabled (false);
    }
}

void PluginMidiRoutingEditor::layOutAndFit()
{
    // The tabs must be placed first, because the height is taken from the lowest one: 286 + 66 +
    // 10 = 362. If setSize changes the height, resized runs again with the same result, as no
    // bounds here depend on the height.
    resized();
    setSize (getWidth(), filterTab.getBottom() + 10);
}

void PluginMidiRoutingEditor::resized()
{
    const auto w = getWidth();
    // The names get 60 percent of the width, so a width of 233 gives round(139.8) = 140. The
    // controls on the right are measured from the right edge instead.
    const auto labelWidth = juce::roundToInt (0.6 * w);

    inputsBand.setBounds (1, 5, w - 2, 16);
    inputLabel.setBounds (0, 24, labelWidth, 24);
    channelCaption.setBounds (w - 96, 24, 33, 24);
    channelLabel.setBounds (w - 72, 24, 48, 24);
    led->setBounds (w - 29, 25, 20, 20);
    outputsBand.setBounds (1, 79, w - 2, 16);
    outputLabel.setBounds (0, 97, labelWidth, 24);
    thruButton.setBounds (w - 84, 96, 81, 24);

    // Whatever height a tab chose for itself (a switched-off one collapses), the panel keeps these.
    modifiersTab.setBounds (2, 126, w - 4, 80);
    // Each tab starts where the one above ends: 126 + 80 = 206, then 206 + 80 = 286. A changed
    // height means moving the tabs below it; layOutAndFit then follows by itself.
    keyZoneTab.setBounds (2, 206, w - 4, 80);
    filterTab.setBounds (2, 286, w - 4, 66);
}

//==============================================================================
void PluginMidiRoutingEditor::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the panel's own background arrive here as well and match none of the labels.
    if (processor == nullptr)
        return;

    if (e.eventComponent == &inputLabel)
        showInputMenu();
    else if (e.eventComponent == &outputLabel)
        showOutputMenu();
    else if (e.eventComponent == &channelLabel)
        showChannelMenu();
}

void PluginMidiRoutingEditor::showInputMenu()
{
    auto* p = processor.get();

    if (p == nullptr || router == nullptr || dataModule == nullptr || ! p->hasMidiInput())
        return;

    const auto id = p->getProcessorId();

    juce::PopupMenu menu;
    dataModule->fillMidiInputMenu (menu, id, true);
    AudioEngine::RoutingMenus (*router).addMidiSourceMenuItems (menu, id, true, nullptr);

    const auto result = ModalPrompts::showPopupMenu ({ this, processor }, menu, juce::PopupMenu::Options().withTargetComponent (&inputLabel));

    // The result has three ranges: 0 is a dismissed menu, a negative value disconnects the input,
    // and a positive one is the ID of the chosen source.
    if (result == 0)
        return;

    if (result < 0)
    {
        router->disconnectMidiInput (id, true);
        return;
    }

    // The modifier keys are read after the menu has closed, so what counts is what is held at the
    // moment of choosing, not when the label was clicked.
    AudioEngine::MidiPatchChoice::chooseSource (*router, id, result, juce::ModifierKeys::currentModifiers);
}

void PluginMidiRoutingEditor::showOutputMenu()
{
    auto* p = processor.get();

    if (p == nullptr || router == nullptr || dataModule == nullptr || ! p->hasMidiOutput())
        return;

    const auto id = p->getProcessorId();
    const auto midiPin = AudioEngine::Router::midiChannelIndex;

    juce::PopupMenu menu;
    // A dismissed JUCE menu returns 0, so this entry needs another ID. Being negative, it leaves
    // the positive IDs to the destinations.
    menu.addItem (-1, juce::translate ("Not Connected"));

    if (auto* midi = dataModule->getMidiHandler())
    {
        const auto& outputs = midi->getOutputDeviceList();

        // Disabled devices are left out. A device's own ID is its item ID, so the result can go to
        // chooseDestination without a lookup, and the tick shows an existing connection between
        // the two MIDI pins.
        for (int i = 0; i < outputs.getNumDevices(); ++i)
            if (const auto device = outputs.getDevice (i); device != nullptr && device->isEnabled())
                menu.addItem (device->getDeviceId(), device->getLabel(), true,
                              router->isConnected (id, midiPin, device->getDeviceId(), midiPin));
    }

    // Despite the method's name, passing false here adds the entries for the output side.
    AudioEngine::RoutingMenus (*router).addMidiSourceMenuItems (menu, id, false, nullptr);

    const auto result = ModalPrompts::showPopupMenu ({ this, processor }, menu, juce::PopupMenu::Options().withTargetComponent (&outputLabel));

    if (result == 0)
        return;

    if (result < 0)
    {
        router->disconnectMidiOutput (id, true);
        return;
    }

    AudioEngine::MidiPatchChoice::chooseDestination (*router, id, result, juce::ModifierKeys::currentModifiers);
}

void PluginMidiRoutingEditor::showChannelMenu()
{
    auto* p = processor.get();

    if (p == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (allChannelsItem, juce::translate ("All"), true, p->isMidiChannelEnabled (allChannelsItem));

    // The item ID is the channel number itself, so choosing "10" returns 10 and that is passed on
    // as channel 10.
    for (int channel = 1; channel <= 16; ++channel)
        menu.addItem (channel, juce::String (channel), true, p->isMidiChannelEnabled (channel));

    const auto result = ModalPrompts::showPopupMenu ({ this, processor }, menu, juce::PopupMenu::Options().withTargetComponent (&channelLabel));

    // There is no "Not Connected" entry in this menu, so zero and negative results both mean that
    // nothing was chosen.
    if (result <= 0)
        return;

    // The second argument is true unless the held modifier keys ask for toggling. The label then
    // reads its text back from the processor instead of showing the picked number.
    p->selectMidiChannel (result, ! AudioEngine::MidiPatchChoice::toggles (juce::ModifierKeys::currentModifiers), true, true);
    channelLabel.setText (p->getMidiChannelsText(), juce::dontSendNotification);
}

void PluginMidiRoutingEditor::buttonClicked (juce::Button* button)
{
    auto* p = processor.get();

    if (p == nullptr)
        return;

    if (button == &muteButton)
    {
        const auto mods = juce::ModifierKeys::currentModifiers;
        // The new state is the opposite of the processor's, not of the button's, and the button is
        // then set from what the processor reports. A right click or a held Ctrl key is passed on
        // as the third argument.
        p->setMidiMute (! p->isMidiMuted(), true, mods.isPopupMenu() || mods.isCtrlDown());
        muteButton.setToggleState (p->isMidiMuted(), juce::dontSendNotification);
    }
    else if (button == &thruButton)
    {
        // A ToggleButton has already flipped itself when the click arrives, so its state is the
        // wanted new value.
        p->getMidiProperties().setMidiThru (thruButton.getToggleState());
    }
}
