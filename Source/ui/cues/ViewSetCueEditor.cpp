/*
 * Fills a combo box with the window manager's view sets and writes the user's choice back into the
 * cue. Item ids are list positions plus 1, because a combo box keeps id 0 for "nothing selected";
 * comboBoxChanged() takes the 1 off again. Both directions fetch the cue and the manager anew and
 * stop when either is null.
 */
#include "ui/cues/ViewSetCueEditor.h"

#include "cues/ViewSetCue.h"
#include "model/DataModule.h"
#include "model/ViewSet.h"
#include "ui/plugins/PluginWindowManager.h"

ViewSetCueEditor::ViewSetCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    addChooser (chooser, { 2, 31, 283, 24 }, *this);
    addCaption (caption, TRANS ("View Set to recall:"), { 2, 5, 150, 24 });

    setSize (600, 400);
    refresh();
}

ViewSetCueEditor::~ViewSetCueEditor() = default;

ViewSetCue* ViewSetCueEditor::getViewSetCue() const
{
    return dynamic_cast<ViewSetCue*> (cue.get());
}

void ViewSetCueEditor::refresh()
{
    chooser.clear (juce::dontSendNotification);

    auto* viewSetCue = getViewSetCue();
    auto* windows = dataModule.getPluginWindowManager();

    if (viewSetCue == nullptr || windows == nullptr)
        return;

    // Stays -1 without a match, so the id set below is 0 and nothing is selected; a match at index
    // 2 selects id 3.
    int chosen = -1;

    for (int i = 0; i < windows->getNumViewSets(); ++i)
    {
        const auto* viewSet = windows->getViewSet (i);
        chooser.addItem (viewSet->getName(), i + 1);

        if (viewSet->getId() == viewSetCue->getViewSetId())
            chosen = i;
    }

    // By id: an item without a name is not added, so indices may differ from the list's.
    chooser.setSelectedId (chosen + 1, juce::dontSendNotification);
}

void ViewSetCueEditor::comboBoxChanged (juce::ComboBox*)
{
    auto* viewSetCue = getViewSetCue();
    auto* windows = dataModule.getPluginWindowManager();

    if (viewSetCue != nullptr && windows != nullptr)
        viewSetCue->setViewSetId (windows->getViewSet (chooser.getSelectedId() - 1));
}

void ViewSetCueEditor::paint (juce::Graphics&)
{
}
