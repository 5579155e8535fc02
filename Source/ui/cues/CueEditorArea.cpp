/*
 * Swaps the cue editor with the selection: each message takes the old editor down through
 * removeEditor, then builds one for the first selected cue and fits it to the whole pane. A
 * deleted cue makes getEditedCue null, while its editor stays until the next message or the
 * destructor.
 */
#include "ui/cues/CueEditorArea.h"

#include "cues/Cue.h"
#include "ui/cues/CueEditorBase.h"

CueEditorArea::CueEditorArea (DataModule* root)
    : dataModule (root)
{
}

CueEditorArea::~CueEditorArea()
{
    removeEditor();
}

void CueEditorArea::cueSelectionChanged (juce::Array<Cue*> selectedCues)
{
    // Read before removeEditor, which deletes the editor that knows the tab.
    const auto previousTab = editor != nullptr ? editor->getCurrentTabIndex() : 0;
    removeEditor();
    editedCue = selectedCues.getFirst();

    if (auto* cue = editedCue.get(); cue != nullptr && dataModule != nullptr)
    {
        editor = std::make_unique<CueEditorBase> (cue, *dataModule);
        addAndMakeVisible (*editor);
        // Tab 3 carried over to an editor with 2 tabs becomes 0; jmax turns JUCE's -1 for "no tab"
        // into 0.
        editor->setCurrentTabIndex (previousTab < editor->getNumTabs() ? juce::jmax (0, previousTab) : 0, true);
        resized();
    }

    repaint();
}

void CueEditorArea::removeEditor()
{
    if (editor == nullptr)
        return;

    // A field still being edited commits now, while its page is whole (its cue may be gone,
    // and then nothing is written).
    if (editor->hasKeyboardFocus (true))
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            focused->giveAwayKeyboardFocus();

    removeChildComponent (editor.get());
    editor.reset();
}

Cue* CueEditorArea::getEditedCue() const
{
    return editedCue.get();
}

void CueEditorArea::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void CueEditorArea::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}
