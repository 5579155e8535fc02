#include "ui/cues/ViewSetCueEditor.h"

#include "cues/ViewSetCue.h"
#include "model/DataModule.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/plugins/ViewSet.h"

ViewSetCueEditor::ViewSetCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    chooser.setName ("cmbWorkspace");
    chooser.setEditableText (false);
    chooser.setJustificationType (juce::Justification::centredLeft);
    chooser.setTextWhenNothingSelected ({});
    chooser.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    chooser.setBounds (2, 31, 283, 24);
    chooser.addListener (this);
    addAndMakeVisible (chooser);

    caption.setName ("new label");
    caption.setText (TRANS ("View Set to recall:"), juce::dontSendNotification);
    caption.setFont (juce::Font (15.0f, juce::Font::plain));
    caption.setJustificationType (juce::Justification::centredLeft);
    caption.setEditable (false);
    caption.setBounds (2, 5, 150, 24);
    addAndMakeVisible (caption);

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
