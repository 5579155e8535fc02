/*
 * Lets the user pick the audio cue or group that a stop cue acts on. refresh rebuilds the
 * candidates tree and the chooser together, so child i of the tree is item i of the chooser.
 * comboBoxChanged relies on that match to turn the selected index back into a cue id.
 */
#include "ui/cues/StopAudioCueEditor.h"

#include "cues/AudioCue.h"
#include "cues/AudioStopCue.h"
#include "cues/CueIds.h"
#include "cues/CueList.h"

StopAudioCueEditor::StopAudioCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    addCaption (caption, juce::translate ("Cue Or Group To Stop:"), { 3, 2, 150, 24 });
    addChooser (targetCombo, { 8, 25, 232, 24 }, *this);

    setSize (600, 400);
    refresh();
}

StopAudioCueEditor::~StopAudioCueEditor()
{
    targetCombo.removeListener (this);
}

void StopAudioCueEditor::refresh()
{
    auto* edited = getCue();

    if (edited == nullptr)
        return;

    auto* stop = dynamic_cast<AudioStopCue*> (edited);
    const auto target = stop != nullptr ? stop->getTargetCueId() : 0;

    // Emptied before the list is looked up, so a cue without a list leaves no old entries to
    // choose.
    candidates.removeAllChildren (nullptr);

    if (auto* list = edited->getCueList())
        list->listCues (AudioCue::audioCueTypeId, true, candidates);

    targetCombo.clear (juce::dontSendNotification);

    // Item ids start at 1 because a combo box reserves 0 for no selection.
    for (int i = 0; i < candidates.getNumChildren(); ++i)
        targetCombo.addItem (candidates.getChild (i)[CueIds::name].toString(), i + 1);

    for (int i = 0; i < candidates.getNumChildren(); ++i)
        if (CueIds::readId (candidates.getChild (i), CueIds::childCueId) == target)
            targetCombo.setSelectedId (i + 1, juce::dontSendNotification);
}

void StopAudioCueEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &targetCombo)
        return;

    // This is -1 when nothing is selected, which the range check below turns away.
    const auto index = targetCombo.getSelectedItemIndex();

    if (auto* stop = dynamic_cast<AudioStopCue*> (getCue()))
        if (index >= 0 && index < candidates.getNumChildren())
            stop->setTargetCueId (CueIds::readId (candidates.getChild (index), CueIds::childCueId));
}

void StopAudioCueEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}
