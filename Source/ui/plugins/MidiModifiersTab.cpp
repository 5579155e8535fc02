/*
 * Edits a block's transpose and channel change and draws an icon beside each. refresh() copies the
 * block's values into the controls silently, while the slider, the power button and the channel
 * menu write user changes back. The channel is shown by a plain label, so this tab listens to the
 * mouse on the label and its caption and opens a popup menu from there. The menu waits for the
 * user's choice, so the block is fetched again afterwards.
 */
#include "ui/plugins/MidiModifiersTab.h"

#include "services/ModalPrompts.h"
#include "app/widgets/EmbeddedDrawable.h"
#include "model/ProcessorMidiProperties.h"

namespace
{
    // The menu id for "--". A popup menu returns 0 when dismissed and 1 to 16 are the channels, so
    // "no change" needs an id outside both.
    constexpr int noChannelChangeItem = 99;
}

MidiModifiersTab::MidiModifiersTab()
    : MidiSettingsTab ("modifiersButton", "MIDI Modifiers", juce::translate ("Turn Midi Midi Modifiers On/Off"),
                       "midiModifiersLabel", juce::translate ("Modifiers"), {})
{
    setUpLabel (transposeLabel, "transposeLabel", juce::translate ("Transpose:"), 12.0f, juce::Colour (0xffe4e4e4));
    transposeLabel.setBounds (0, 33, 100, 15);
    addAndMakeVisible (transposeLabel);

    transposeSlider.setName ("transposeSlider");
    transposeSlider.setTooltip (juce::translate ("Transpose notes up or down (In semi-tones)"));
    transposeSlider.setSliderStyle (juce::Slider::IncDecButtons);
    // Whole semitones, four octaves either way (4 * 12 = 48).
    transposeSlider.setRange (-48.0, 48.0, 1.0);
    transposeSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 30, 18);
    transposeSlider.setBounds (31, 50, 73, 17);
    transposeSlider.addListener (this);
    addAndMakeVisible (transposeSlider);

    setUpLabel (channelCaption, "channelChangeLabelLabel", juce::translate ("Change Channel:"), 12.0f, juce::Colour (0xffe4e4e4));
    addAndMakeVisible (channelCaption);

    setUpLabel (channelLabel, "channelChangeLabel", "-", 15.0f, juce::Colours::white, juce::translate ("Change the incoming MIDI channel"));
    addAndMakeVisible (channelLabel);

    // Labels would otherwise keep mouse clicks to themselves. Registering here brings them to
    // mouseDown(); false leaves out events from child components.
    channelCaption.addMouseListener (this, false);
    channelLabel.addMouseListener (this, false);

    noteIcon = createEmbeddedDrawable ("TransposeIcon_svg");
    arrowIcon = createEmbeddedDrawable ("ChannelChangeIcon_svg");
    resized();
}

// Undoes the registrations made in the constructor while the labels still exist.
MidiModifiersTab::~MidiModifiersTab()
{
    channelCaption.removeMouseListener (this);
    channelLabel.removeMouseListener (this);
}

void MidiModifiersTab::refresh()
{
    auto* block = getMidiProperties();

    if (block == nullptr)
    {
        showEnabled (false);
        // Silent, as are the other updates here: a notification would reach sliderValueChanged()
        // and write the shown value back as if the user had changed it.
        transposeSlider.setValue (0.0, juce::dontSendNotification);
        channelLabel.setText ("--", juce::dontSendNotification);
        return;
    }

    const auto& modifiers = block->getModifiers();
    showEnabled (modifiers.isEnabled());
    transposeSlider.setValue (modifiers.getTranspose(), juce::dontSendNotification);

    const auto channel = modifiers.getChannelChange();
    // Channel 0 stands for "leave the channel as it is" and is shown as "--".
    channelLabel.setText (channel == 0 ? juce::String ("--") : juce::String (channel), juce::dontSendNotification);
}

void MidiModifiersTab::showChannelMenu()
{
    auto* block = getMidiProperties();

    if (block == nullptr)
        return;

    const auto current = block->getModifiers().getChannelChange();

    juce::PopupMenu menu;
    // The fourth argument ticks the item in use, so the menu opens with the present setting
    // marked.
    menu.addItem (noChannelChangeItem, "--", true, current == 0);

    for (int channel = 1; channel <= 16; ++channel)
        menu.addItem (channel, juce::String (channel), true, current == channel);

    const auto result = ModalPrompts::showPopupMenu ({ this }, menu, juce::PopupMenu::Options().withTargetComponent (&channelLabel));

    // Dismissing the menu changes nothing; choosing "--" arrives as a different id and does clear
    // the channel change.
    if (result == 0)
        return;

    // The tab is still here; the block it edits may have gone meanwhile.
    block = getMidiProperties();

    if (block == nullptr)
        return;

    // Menu ids equal channel numbers, so picking "5" stores 5, while "--" returns 99 and is stored
    // as 0.
    if (result == noChannelChangeItem || juce::isPositiveAndNotGreaterThan (result, 16))
    {
        block->getModifiers().setChannelChange (result == noChannelChangeItem ? 0 : result, true, 1);
        refresh();
    }
}

// Receives clicks on the tab itself as well as on the two labels. eventComponent tells them apart,
// so a click on the empty background opens no menu.
void MidiModifiersTab::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &channelLabel || e.eventComponent == &channelCaption)
        showChannelMenu();
}

void MidiModifiersTab::buttonClicked (juce::Button* button)
{
    auto* block = getMidiProperties();

    if (block == nullptr || button != &powerButton)
        return;

    auto& modifiers = block->getModifiers();
    modifiers.setEnabled (! modifiers.isEnabled(), true, 1);
    // Reads the state back from the block, so the switch shows what was actually set.
    powerButton.setToggleState (modifiers.isEnabled(), juce::dontSendNotification);
}

void MidiModifiersTab::sliderValueChanged (juce::Slider* slider)
{
    auto* block = getMidiProperties();

    if (block == nullptr || slider != &transposeSlider)
        return;

    // The slider holds a double; the transpose is passed on as whole semitones.
    block->getModifiers().setTranspose (juce::roundToInt (slider->getValue()), true, 1);
}

void MidiModifiersTab::paint (juce::Graphics& g)
{
    // The base class paints first, so that the icons end up on top of whatever it draws.
    MidiSettingsTab::paint (g);

    if (noteIcon != nullptr)
        noteIcon->drawWithin (g, { 7.0f, 46.0f, 20.0f, 25.0f }, juce::RectanglePlacement::centred, 1.0f);

    // Measured from the right edge, as the channel controls are in resized(), so the icon keeps
    // its place beside them at any width: it ends at width - 80 and the channel label starts at
    // width - 71.
    if (arrowIcon != nullptr)
        arrowIcon->drawWithin (g, { (float) getWidth() - 100.0f, 46.0f, 20.0f, 25.0f }, juce::RectanglePlacement::centred, 1.0f);
}

// Only the channel controls follow the width; the transpose controls keep the bounds set in the
// constructor. At a width of 240 the caption starts at x = 134 and the label at 169.
void MidiModifiersTab::resized()
{
    channelCaption.setBounds (getWidth() - 106, 33, 100, 15);
    channelLabel.setBounds (getWidth() - 71, 47, 53, 22);
}
