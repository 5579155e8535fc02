#include "ui/cues/MidiMuteCueEditor.h"

#include "app/widgets/ListRowPainting.h"
#include "cues/MidiMuteCue.h"
#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/VnProcessorBase.h"

namespace
{
    constexpr juce::uint32 midiMuteRowMuted = 0xffff097a;
    constexpr juce::uint32 midiMuteRowNotMuted = 0xff99eb3f;

    void setUpMidiMuteLegend (juce::Label& label, const juce::String& text, juce::Justification justification)
    {
        label.setName ("new label");
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (justification);
        label.setEditable (false, false, false);
    }
}

MidiMuteCueEditor::MidiMuteCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    addAndMakeVisible (listBox);

    btnClear.setName ("btnClear");
    btnClear.setButtonText (juce::translate ("Clear All"));
    btnClear.setTooltip (juce::translate ("Un-mute All"));
    btnClear.addListener (this);
    addAndMakeVisible (btnClear);

    btnAll.setName ("btnAll");
    btnAll.setButtonText (juce::translate ("Mute All"));
    btnAll.setTooltip (juce::translate ("Midi-Mute All Plugins"));
    btnAll.addListener (this);
    addAndMakeVisible (btnAll);

    setUpMidiMuteLegend (mutedLegend, juce::translate ("Muted:"), juce::Justification::centredLeft);
    mutedLegend.setBounds (3, -1, 72, 24);
    addAndMakeVisible (mutedLegend);

    setUpMidiMuteLegend (notMutedLegend, juce::translate ("Not Muted:"), juce::Justification::centredRight);
    notMutedLegend.setBounds (86, -1, 88, 24);
    addAndMakeVisible (notMutedLegend);

    setSize (600, 400);
    refresh();
}

MidiMuteCueEditor::~MidiMuteCueEditor()
{
    listBox.setModel (nullptr);
}

MidiMuteCue* MidiMuteCueEditor::getMuteCue() const
{
    return dynamic_cast<MidiMuteCue*> (getCue());
}

void MidiMuteCueEditor::refresh()
{
    listBox.updateContent();
    listBox.repaint();
}

int MidiMuteCueEditor::getNumRows()
{
    auto* manager = dataModule.getProcessorManager();
    return getMuteCue() != nullptr && manager != nullptr ? manager->getNumProcessors() : 0;
}

void MidiMuteCueEditor::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    auto* muteCue = getMuteCue();
    auto* manager = dataModule.getProcessorManager();

    if (muteCue == nullptr || manager == nullptr)
        return;

    const auto processor = manager->getProcessors()[row];

    if (processor == nullptr)
        return;

    const auto id = processor->getProcessorId();
    auto rowColour = juce::Colours::transparentBlack;
    auto textColour = juce::Colours::transparentBlack;

    if (muteCue->hasMuteState (id))
    {
        rowColour = juce::Colour (muteCue->getMuteState (id) ? midiMuteRowMuted : midiMuteRowNotMuted);
        textColour = juce::Colours::black;
    }

    paintListRow (processor->getName(), row, g, width, height, false, rowColour, textColour, 3);
}

void MidiMuteCueEditor::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    cycleRow (row);
}

void MidiMuteCueEditor::cycleRow (int row)
{
    auto* muteCue = getMuteCue();
    auto* manager = dataModule.getProcessorManager();

    if (muteCue == nullptr || manager == nullptr)
        return;

    const auto processor = manager->getProcessors()[row];

    if (processor == nullptr)
        return;

    const auto id = processor->getProcessorId();

    if (! muteCue->hasMuteState (id))
        muteCue->setMuteState (id, true, true);
    else if (muteCue->getMuteState (id))
        muteCue->setMuteState (id, false, true);
    else
        muteCue->removeMuteState (id, true);

    listBox.repaintRow (row);
}

void MidiMuteCueEditor::buttonClicked (juce::Button* button)
{
    auto* muteCue = getMuteCue();

    if (muteCue == nullptr)
        return;

    if (button == &btnClear)
    {
        muteCue->clearMuteStates();
    }
    else if (button == &btnAll)
    {
        if (auto* manager = dataModule.getProcessorManager())
        {
            const auto processors = manager->getProcessors();   // a copy: setting a state must not see it change

            for (auto& processor : processors)
                if (processor != nullptr)
                    muteCue->setMuteState (processor->getProcessorId(), true, true);
        }
    }
}

void MidiMuteCueEditor::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xffff005c));
    g.fillRect (55, 6, 12, 12);
    g.setColour (juce::Colour (0xff86ed56));
    g.fillRect (172, 6, 12, 12);
}

void MidiMuteCueEditor::resized()
{
    const auto w = getWidth();
    listBox.setBounds (0, 30, w, getHeight() - 30);
    btnClear.setBounds (w - 182, 0, 86, 24);
    btnAll.setBounds (w - 89, 0, 86, 24);
}
