/*
 * Builds the three trigger editors for one cue and lays them out in a row. After construction the
 * page passes nothing between them; each works on the cue by itself.
 */
#include "ui/cues/CueTriggerEditor.h"

#include "ui/cues/CueMidiTriggerEditor.h"
#include "ui/cues/CueOSCTriggerEditor.h"
#include "ui/cues/CueTcTriggerEditor.h"

CueTriggerEditor::CueTriggerEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    midiTriggerEditor = std::make_unique<CueMidiTriggerEditor> (root, cueToEdit);
    tcTriggerEditor = std::make_unique<CueTcTriggerEditor> (root, cueToEdit);
    oscTriggerEditor = std::make_unique<CueOSCTriggerEditor> (root, cueToEdit);

    addAndMakeVisible (*midiTriggerEditor);
    addAndMakeVisible (*tcTriggerEditor);
    addAndMakeVisible (*oscTriggerEditor);

    // Must follow the creation of the editors: it calls resized(), which dereferences all three.
    setSize (600, 400);
    refresh();
}

CueTriggerEditor::~CueTriggerEditor() = default;

void CueTriggerEditor::refresh()
{
}

void CueTriggerEditor::paint (juce::Graphics&)
{
}

void CueTriggerEditor::resized()
{
    juce::FlexBox row;
    row.flexDirection = juce::FlexBox::Direction::row;

    // Equal flex values give equal widths: at 600 pixels, less 6 * 8 of margins, about 184 each.
    for (auto* editor : std::initializer_list<juce::Component*> { midiTriggerEditor.get(), tcTriggerEditor.get(), oscTriggerEditor.get() })
        row.items.add (juce::FlexItem (*editor).withFlex (0.33f).withMargin (8.0f));

    row.performLayout (getLocalBounds());
}
