/*
 * Edits the MIDI routing that a cue stores for one processor, and the choice of which parts the
 * cue recalls. refresh copies the cue into the controls, and the callbacks write changes back to
 * the cue. Clicks on the three text labels open modal menus; because the cue can change while one
 * is open, it is fetched again before the choice is written. Choosing a processor empties the
 * stored patch, points the cue at the new processor and then takes over that processor's current
 * settings.
 */
#include "ui/cues/MidiRouteEditor.h"

#include "services/ModalPrompts.h"
#include "control/MidiHandler.h"
#include "control/MidiInputDevice.h"
#include "control/MidiInputDeviceList.h"
#include "control/MidiOutputDevice.h"
#include "control/MidiOutputDeviceList.h"
#include "cues/MidiRouteCue.h"
#include "engine/AudioCore.h"
#include "engine/MidiPatchChoice.h"
#include "engine/Router.h"
#include "engine/RoutingMenus.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/VnProcessorBase.h"

namespace
{
    void setUpMidiRouteLabel (juce::Label& label, const char* name, const juce::String& text,
                              const juce::String& tooltip = {})
    {
        label.setName (name);
        label.setText (text, juce::dontSendNotification);
        label.setTooltip (tooltip);
        label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    }
}

MidiRouteEditor::MidiRouteEditor (Cue* cueToEdit, DataModule& root)
    : PluginCueEditorContentBase (cueToEdit, root)
{
    inputsBand.setTitle (juce::translate ("Inputs"), juce::Colour (0xff25a7fc));
    inputsBand.setBounds (1, 49, 234, 16);
    addAndMakeVisible (inputsBand);
    outputsBand.setTitle (juce::translate ("Outputs"), juce::Colour (0xfffca525));
    outputsBand.setBounds (1, 111, 233, 16);
    addAndMakeVisible (outputsBand);

    // No bounds here: resized sets them for both connection labels, as their widths follow the
    // page.
    setUpMidiRouteLabel (midiInputLabel, "midiInputLabel", juce::translate ("Not Connected"));
    addAndMakeVisible (midiInputLabel);

    setUpMidiRouteLabel (chLabelLabel, "ChLabelLabel", juce::translate ("Ch:"));
    chLabelLabel.setColour (juce::Label::textColourId, juce::Colour (0xffa9a9a9));
    chLabelLabel.setBounds (139, 63, 33, 24);
    addAndMakeVisible (chLabelLabel);

    setUpMidiRouteLabel (chLabel, "ChLabel", juce::translate ("All"), juce::translate ("Click to select incoming midi channel"));
    chLabel.setBounds (163, 63, 48, 24);
    addAndMakeVisible (chLabel);

    // Its toggle state shows the cue's MIDI mute; a click flips the cue's flag, not the button.
    midiMuteButton.setName ("midiMuteButton");
    midiMuteButton.setButtonText (juce::translate ("Mute"));
    midiMuteButton.setTooltip (juce::translate ("Mute MIDI input (See manual for details)"));
    midiMuteButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffff097a));
    midiMuteButton.setClickingTogglesState (false);
    midiMuteButton.setBounds (4, 88, 64, 18);
    midiMuteButton.addListener (this);
    addAndMakeVisible (midiMuteButton);

    setUpMidiRouteLabel (midiOutputLabel, "midiOutputLabel", juce::translate ("Not Connected"));
    addAndMakeVisible (midiOutputLabel);

    midiThruCheck.setName ("midiThruCheck");
    midiThruCheck.setButtonText (juce::translate ("Midi thru"));
    midiThruCheck.setBounds (151, 128, 81, 24);
    midiThruCheck.addListener (this);
    addAndMakeVisible (midiThruCheck);

    addAndMakeVisible (modifiersTab);

    // Sets up one of the five recall buttons. findRecallButton looks them up by the name given
    // here, so the names have to differ.
    const auto setUpRecall = [this] (juce::ToggleButton& button, const char* name, const juce::String& text,
                                     juce::Rectangle<int> bounds)
    {
        button.setName (name);
        button.setButtonText (text);
        button.setBounds (bounds);
        button.addListener (this);
        addAndMakeVisible (button);
    };

    setUpRecall (recallPatchBtn, "recallPatchBtn", juce::translate ("Routing"), { 237, 19, 72, 24 });
    setUpRecall (recallModBtn, "recallModBtn", juce::translate ("Modifiers"), { 359, 19, 88, 24 });
    setUpRecall (recallFilterBtn, "recallFilterBtn", juce::translate ("Filter"), { 441, 19, 64, 24 });
    setUpRecall (recallZonesBtn, "recallZonesBtn", juce::translate ("Key-Zones"), { 494, 19, 96, 24 });

    setUpMidiRouteLabel (recallCaption, "new label", juce::translate ("Cue Should Recall:"));
    recallCaption.setBounds (237, 2, 150, 15);
    addAndMakeVisible (recallCaption);

    addChooser (comboPlugin, { 3, 19, 228, 24 }, *this).setTooltip (juce::translate ("Plugin to change MIDI routing on"));

    setUpMidiRouteLabel (processorCaption, "new label", juce::translate ("Processor:"));
    processorCaption.setBounds (0, 2, 150, 15);
    addAndMakeVisible (processorCaption);

    btnGetSettings.setName ("btnGetSettings");
    btnGetSettings.setButtonText (juce::translate ("Get Current Settings"));
    btnGetSettings.setTooltip (juce::translate ("Get the current settings from the plugin"));
    btnGetSettings.setBounds (240, 48, 152, 24);
    btnGetSettings.addListener (this);
    addAndMakeVisible (btnGetSettings);

    setUpRecall (recallMuteBtn, "recallMuteBtn", juce::translate ("Mute"), { 305, 19, 72, 24 });

    // The page listens to the mouse events of these labels, and mouseDown tells them apart by the
    // component clicked. false leaves out nested children.
    for (auto* label : { &midiInputLabel, &midiOutputLabel, &chLabel })
        label->addMouseListener (this, false);

    // Comes after the fixed bounds because setSize calls resized, which reads the position of
    // chLabelLabel.
    setSize (600, 400);
    refresh();
}

MidiRouteEditor::~MidiRouteEditor()
{
    for (auto* label : { &midiInputLabel, &midiOutputLabel, &chLabel })
        label->removeMouseListener (this);

    // Ends the subscription to the cue's MIDI properties while the page is still whole, so no
    // change callback from it arrives during destruction.
    blockEvents.reset();
}

MidiRouteCue* MidiRouteEditor::getRouteCue() const
{
    return dynamic_cast<MidiRouteCue*> (getCue());
}

// Gives the cue just when it names a processor; id 0 means none. The three menus need this, while
// the toggle buttons go through getRouteCue and work without a processor.
MidiRouteCue* MidiRouteEditor::getTargetedRouteCue() const
{
    auto* routeCue = getRouteCue();
    return routeCue != nullptr && routeCue->getPluginId() != 0 ? routeCue : nullptr;
}

// Looks up what the chooser shows, not the id in the cue, so refresh has to fill the chooser
// first. The result is null when nothing is selected or there is no manager, and callers also have
// to allow for a processor that is gone.
std::shared_ptr<VnProcessorBase> MidiRouteEditor::getChosenProcessor() const
{
    auto* manager = dataModule.getProcessorManager();
    const auto id = comboPlugin.getSelectedId();
    return manager != nullptr && id != 0 ? manager->getProcessorById (id) : nullptr;
}

juce::ToggleButton* MidiRouteEditor::findRecallButton (const juce::String& name)
{
    for (auto* button : { &recallPatchBtn, &recallMuteBtn, &recallModBtn, &recallFilterBtn, &recallZonesBtn })
        if (button->getName() == name)
            return button;

    return nullptr;
}

//==============================================================================
void MidiRouteEditor::refresh()
{
    auto* routeCue = getRouteCue();

    // Without a route cue the modifiers tab must not keep a pointer to properties that may be
    // gone. The labels turn to dashes just when there is no cue at all; a cue of another type
    // leaves them as they are.
    if (routeCue == nullptr)
    {
        modifiersTab.setMidiProperties (nullptr);

        if (getCue() == nullptr)
            updateConnectionLabels();

        return;
    }

    fillProcessorChooser (comboPlugin, routeCue, false);

    auto& block = routeCue->getMidiProperties();
    modifiersTab.setMidiProperties (&block);

    // Subscribes again when the cue's properties are a different object from the one listened to.
    // The old subscription is dropped first, so the page listens to one block at a time.
    if (! blockEvents.has_value() || blockEvents->getBroadcaster() != &block)
    {
        blockEvents.reset();
        blockEvents.emplace (block, static_cast<juce::ChangeListener&> (*this),
                             &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
    }

    const auto processor = getChosenProcessor();
    // Enabled means the processor exists and has that MIDI pin. showInputMenu and showOutputMenu
    // test this state, so it also decides whether a click opens a menu.
    midiInputLabel.setEnabled (processor != nullptr && processor->hasMidiInput());
    midiOutputLabel.setEnabled (processor != nullptr && processor->hasMidiOutput());

    // Setting the toggles must stay silent, or buttonClicked would write them back into the cue.
    midiThruCheck.setToggleState (block.isMidiThru(), juce::dontSendNotification);
    midiMuteButton.setToggleState (block.isMidiMuted(), juce::dontSendNotification);
    recallPatchBtn.setToggleState (routeCue->getRecallPatch(), juce::dontSendNotification);
    recallMuteBtn.setToggleState (routeCue->getRecallMute(), juce::dontSendNotification);
    recallModBtn.setToggleState (routeCue->getRecallModifiers(), juce::dontSendNotification);
    recallFilterBtn.setToggleState (routeCue->getRecallFilters(), juce::dontSendNotification);
    recallZonesBtn.setToggleState (routeCue->getRecallZones(), juce::dontSendNotification);

    updateConnectionLabels();
}

void MidiRouteEditor::updateConnectionLabels()
{
    if (getCue() == nullptr)
    {
        for (auto* label : { &midiInputLabel, &midiOutputLabel, &chLabel })
            label->setText ("--", juce::dontSendNotification);

        return;
    }

    auto* routeCue = getRouteCue();
    auto* core = dataModule.getAudioCore();

    if (routeCue == nullptr || core == nullptr)
        return;

    const AudioEngine::RoutingMenus menus (core->getRouter());
    // The id comes from the cue and outlives the processor, while the processor comes from the
    // chooser and can be null. That is why a connection text can still be asked for when the
    // processor is gone.
    const auto id = routeCue->getPluginId();
    const auto* patch = &routeCue->getMidiPatch();
    const auto processor = getChosenProcessor();

    // A processor without that pin says so; the texts of a missing one stay readable.
    midiInputLabel.setText (processor != nullptr && ! processor->hasMidiInput() ? juce::translate ("Not supported")
                                                                                : menus.getMidiConnectionText (id, true, patch),
                            juce::dontSendNotification);
    midiOutputLabel.setText (processor != nullptr && ! processor->hasMidiOutput() ? juce::translate ("Not supported")
                                                                                  : menus.getMidiConnectionText (id, false, patch),
                             juce::dontSendNotification);
    chLabel.setText (routeCue->getMidiProperties().getChannelsText(), juce::dontSendNotification);
}

//==============================================================================
void MidiRouteEditor::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &midiInputLabel)
        showInputMenu();
    else if (e.eventComponent == &midiOutputLabel)
        showOutputMenu();
    else if (e.eventComponent == &chLabel)
        showChannelMenu();
}

// Offers the sources for the processor's MIDI input. The result tells the choices apart: -1
// disconnects, 0 is a dismissed menu, and a positive id is a device or an item added by
// RoutingMenus.
void MidiRouteEditor::showInputMenu()
{
    auto* routeCue = getTargetedRouteCue();
    auto* core = dataModule.getAudioCore();

    if (routeCue == nullptr || core == nullptr || ! midiInputLabel.isEnabled())
        return;

    const auto id = routeCue->getPluginId();
    const auto pin = PatchContainer::midiChannelId;

    juce::PopupMenu menu;
    menu.addItem (-1, juce::translate ("Not Connected"));

    if (auto* midi = dataModule.getMidiHandler())
    {
        const auto& inputs = midi->getInputDeviceList();

        // Disabled devices are left out. The tick comes from the cue's isConnected, asked with the
        // device as source and the processor as destination.
        for (int i = 0; i < inputs.getNumDevices(); ++i)
            if (const auto device = inputs.getDevice (i); device != nullptr && device->isEnabled())
                menu.addItem (device->getDeviceId(), device->getLabel(), true,
                              routeCue->isConnected (device->getDeviceId(), pin, id, pin));
    }

    AudioEngine::RoutingMenus (core->getRouter()).addMidiSourceMenuItems (menu, id, true, &routeCue->getMidiPatch());

    // Messages go on being handled while the menu is open, so the routeCue pointer from before
    // cannot be relied on afterwards.
    const auto result = ModalPrompts::showPopupMenu ({ this }, menu, juce::PopupMenu::Options().withTargetComponent (&midiInputLabel));

    if (result == 0)
        return;

    // The page is still here: its cue may have gone or changed its processor meanwhile.
    routeCue = getTargetedRouteCue();

    if (routeCue == nullptr || routeCue->getPluginId() != id)
        return;

    auto& patch = routeCue->getMidiPatch();

    // A negative result is the Not Connected item. For the others, the modifier keys are read
    // after the menu has closed and passed on with the choice.
    if (result < 0)
        patch.removeInputConnection (id, pin, false);
    else
        AudioEngine::MidiPatchChoice::chooseSource (patch, id, result, juce::ModifierKeys::getCurrentModifiers());

    refresh();
}

// Mirrors showInputMenu for the output: here the processor is the source and the device the
// destination, so the arguments of isConnected change places and a choice goes to
// chooseDestination.
void MidiRouteEditor::showOutputMenu()
{
    auto* routeCue = getTargetedRouteCue();
    auto* core = dataModule.getAudioCore();

    if (routeCue == nullptr || core == nullptr || ! midiOutputLabel.isEnabled())
        return;

    const auto id = routeCue->getPluginId();
    const auto pin = PatchContainer::midiChannelId;

    juce::PopupMenu menu;
    menu.addItem (-1, juce::translate ("Not Connected"));

    if (auto* midi = dataModule.getMidiHandler())
    {
        const auto& outputs = midi->getOutputDeviceList();

        for (int i = 0; i < outputs.getNumDevices(); ++i)
            if (const auto device = outputs.getDevice (i); device != nullptr && device->isEnabled())
                menu.addItem (device->getDeviceId(), device->getLabel(), true,
                              routeCue->isConnected (id, pin, device->getDeviceId(), pin));
    }

    AudioEngine::RoutingMenus (core->getRouter()).addMidiSourceMenuItems (menu, id, false, &routeCue->getMidiPatch());

    const auto result = ModalPrompts::showPopupMenu ({ this }, menu, juce::PopupMenu::Options().withTargetComponent (&midiOutputLabel));

    if (result == 0)
        return;

    // Fetched again as in showInputMenu; a choice made for one processor must not land in the
    // patch of another.
    routeCue = getTargetedRouteCue();

    if (routeCue == nullptr || routeCue->getPluginId() != id)
        return;

    auto& patch = routeCue->getMidiPatch();

    if (result < 0)
        patch.removeOutputPoint (id, pin, false);
    else
        AudioEngine::MidiPatchChoice::chooseDestination (patch, id, result, juce::ModifierKeys::getCurrentModifiers());

    refresh();
}

// The items use the channel number as their id. "All" uses allChannels, and since results of 0 or
// below are dropped, that constant has to be positive and outside 1 to 16 to be told apart.
void MidiRouteEditor::showChannelMenu()
{
    auto* routeCue = getTargetedRouteCue();

    if (routeCue == nullptr)
        return;

    const auto& block = routeCue->getMidiProperties();

    juce::PopupMenu menu;
    menu.addItem (ProcessorMidiProperties::allChannels, juce::translate ("All"), true,
                  block.isChannelEnabled (ProcessorMidiProperties::allChannels));

    for (int channel = 1; channel <= 16; ++channel)
        menu.addItem (channel, juce::String (channel), true, block.isChannelEnabled (channel));

    const auto result = ModalPrompts::showPopupMenu ({ this }, menu, juce::PopupMenu::Options().withTargetComponent (&chLabel));

    if (result <= 0)
        return;

    routeCue = getTargetedRouteCue();

    // No comparison of processor ids here: a channel number means the same for whichever processor
    // the cue now names.
    if (routeCue == nullptr)
        return;

    routeCue->getMidiProperties().selectChannel (result, ! AudioEngine::MidiPatchChoice::toggles (juce::ModifierKeys::getCurrentModifiers()), 1);
    refresh();
}

//==============================================================================
void MidiRouteEditor::buttonClicked (juce::Button* button)
{
    if (button == &btnGetSettings)
    {
        captureProcessorState();
        return;
    }

    auto* routeCue = getRouteCue();

    if (routeCue == nullptr)
        return;

    auto& block = routeCue->getMidiProperties();

    if (button == &midiMuteButton)
    {
        // The button does not toggle itself, so its state is still the old one: when it shows off,
        // mute is set to true, and refresh then updates the button from the cue.
        block.setMidiMuted (! midiMuteButton.getToggleState());
        refresh();
    }
    else if (button == &midiThruCheck)
    {
        // This button and the recall buttons below toggle themselves before the callback, so their
        // state is already the new one.
        block.setMidiThru (midiThruCheck.getToggleState());
    }
    else if (button == &recallPatchBtn)
    {
        routeCue->setRecallPatch (recallPatchBtn.getToggleState());
    }
    else if (button == &recallMuteBtn)
    {
        routeCue->setRecallMute (recallMuteBtn.getToggleState());
    }
    else if (button == &recallModBtn)
    {
        routeCue->setRecallModifiers (recallModBtn.getToggleState());
    }
    else if (button == &recallFilterBtn)
    {
        routeCue->setRecallFilters (recallFilterBtn.getToggleState());
    }
    else if (button == &recallZonesBtn)
    {
        routeCue->setRecallZones (recallZonesBtn.getToggleState());
    }
}

void MidiRouteEditor::comboBoxChanged (juce::ComboBox* box)
{
    auto* routeCue = getRouteCue();

    if (box != &comboPlugin || routeCue == nullptr)
        return;

    // The stored connections belong to the previous processor. They are cleared here as well as in
    // captureProcessorState, which returns before its own clear when the chosen processor cannot
    // be found.
    routeCue->getMidiPatch().clear();
    routeCue->setPluginId (comboPlugin.getSelectedId(), true);
    captureProcessorState();
}

// Replaces the cue's properties and patch with the chosen processor's present ones. Without a
// route cue or processor it returns before clearing, so what the cue holds is kept.
void MidiRouteEditor::captureProcessorState()
{
    auto* routeCue = getRouteCue();
    const auto processor = getChosenProcessor();

    if (routeCue == nullptr || processor == nullptr)
        return;

    auto& patch = routeCue->getMidiPatch();
    // Emptied before the router is asked for the node's connections, so old ones do not mix with
    // new ones. Without an audio core the patch stays empty.
    patch.clear();
    // Copied into the existing block, so the pointer given to modifiersTab and the subscription in
    // blockEvents still refer to the right object.
    routeCue->getMidiProperties().copyFrom (processor->getMidiProperties(), 1);

    if (auto* core = dataModule.getAudioCore())
        core->getRouter().getMidiConnectionsOfNode (processor->getProcessorId(), patch);

    refresh();
}

//==============================================================================
void MidiRouteEditor::paint (juce::Graphics& g)
{
    // The uint8 cast picks the withAlpha overload with a range of 0 to 255; 0x17 is 23, about 9
    // percent black. The float overload expects 0 to 1.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x17));
    g.fillRect (0, 0, 236, 152);
}

void MidiRouteEditor::resized()
{
    // At width 600 the input label could be 360 wide but is cut to 139, the x of chLabelLabel; the
    // output label gets 141 and the modifiers tab 319.
    const auto w = (float) getWidth();

    // The input text ends where the channel caption begins.
    midiInputLabel.setBounds (0, 63, juce::jmin (juce::roundToInt (0.5992f * w), chLabelLabel.getX()), 24);
    midiOutputLabel.setBounds (0, 129, juce::roundToInt (0.2356f * w), 24);
    modifiersTab.setBounds (243, 81, juce::roundToInt (0.5314f * w), 71);
}
