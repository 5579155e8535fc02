/*
 * Sets what a cue control cue does, and to which list and cue. Each chooser writes its part into
 * the cue through comboBoxChanged(), while refresh() fills them from the cue, the cue chooser with
 * the cues of the stored list. Item ids link choosers and data: fixed ids for commands, position
 * plus one for lists and cues, because ComboBox keeps 0 for no selection. The cue itself stores
 * uids.
 */
#include "ui/cues/CueControlCueEditor.h"

#include "cues/CueControlCue.h"
#include "cues/CueGroup.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "model/DataModule.h"

namespace
{
    /** The command chooser's item ids against the cue's control actions. */
    struct CueControlCommand
    {
        // Must not be 0, which ComboBox reserves for no selection.
        int itemId;
        int action;
        // The untranslated key; TRANS() is applied when the items are added.
        const char* text;
    };

    // Read both ways: refresh() searches by action, comboBoxChanged() by item id. A new action
    // needs a row here and, if it targets a single cue, a place in refresh()'s visibility test.
    constexpr CueControlCommand cueControlCommands[] {
        { 1, CueControlCue::fireCue,    "Fire Cue" },
        { 2, CueControlCue::goNext,     "Fire Next Cue In List" },
        { 3, CueControlCue::setNextCue, "Go To Cue (Set as \"Next\")" },
        { 4, CueControlCue::armList,    "Arm List" }
    };
}

CueControlCueEditor::CueControlCueEditor (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    for (auto [chooser, name] : { std::pair<juce::ComboBox*, const char*> { &commandChooser, "cmbCommand" },
                                  { &listChooser, "cmbList" }, { &cueChooser, "cmbCue" } })
    {
        chooser->setName (name);
        chooser->setComponentID (name);
    }

    addChooser (commandChooser, { 5, 30, 179, 24 }, *this).setTooltip (TRANS ("The action that should be performed on the Cue/Cuelist"));

    for (const auto& command : cueControlCommands)
        commandChooser.addItem (TRANS (command.text), command.itemId);

    addCaption (commandCaption, TRANS ("Command:"), { 2, 5, 150, 24 });

    addChooser (listChooser, { 195, 30, 179, 24 }, *this).setTooltip (TRANS ("The target cue list"));
    listChooser.setTextWhenNothingSelected (TRANS ("Select List"));
    addCaption (listCaption, TRANS ("List:"), { 192, 5, 150, 24 });

    addChooser (cueChooser, { 387, 30, 179, 24 }, *this).setTooltip (TRANS ("The target cue"));
    cueChooser.setTextWhenNothingSelected (TRANS ("Select Cue"));
    addCaption (cueCaption, TRANS ("Cue:"), { 384, 5, 150, 24 });

    setSize (600, 400);
    refresh();
}

CueControlCueEditor::~CueControlCueEditor() = default;

CueControlCue* CueControlCueEditor::getControlCue() const
{
    return dynamic_cast<CueControlCue*> (cue.get());
}

void CueControlCueEditor::refresh()
{
    auto* controlCue = getControlCue();

    if (controlCue == nullptr)
        return;

    for (const auto& command : cueControlCommands)
    {
        // An action without a row in the table leaves the command shown and the cue chooser's
        // visibility as they were.
        if (command.action == controlCue->getControlAction())
        {
            commandChooser.setSelectedId (command.itemId, juce::dontSendNotification);
            cueChooser.setVisible (command.action == CueControlCue::fireCue || command.action == CueControlCue::setNextCue);
        }
    }

    fillListChooser();
    fillCueChooser();
}

void CueControlCueEditor::fillListChooser()
{
    // Cleared and selected without notification, as a refresh would otherwise write into the cue
    // through comboBoxChanged().
    listChooser.clear (juce::dontSendNotification);

    auto* controlCue = getControlCue();
    auto* manager = dataModule.getCueListManager();

    if (controlCue == nullptr || manager == nullptr)
        return;

    for (int i = 0; i < manager->getNumCueLists(); ++i)
        listChooser.addItem (manager->getCueList (i)->getName(), i + 1);

    // By id: a list without a name has no item, so indices may differ from the manager's.
    listChooser.setSelectedId (manager->indexOfCueList (controlCue->getExternalListId()) + 1, juce::dontSendNotification);
}

void CueControlCueEditor::fillCueChooser()
{
    cueChooser.clear (juce::dontSendNotification);

    auto* controlCue = getControlCue();
    auto* manager = dataModule.getCueListManager();
    auto* targetList = controlCue != nullptr && manager != nullptr ? manager->getCueListByUid (controlCue->getExternalListId()) : nullptr;

    if (targetList == nullptr)
        return;

    // The group holding this cue stays in the chooser but is disabled, so the cue cannot be
    // pointed at its own parent here. A parent that is not among the list's cues disables nothing.
    const auto* ownGroup = static_cast<const Cue*> (controlCue->getParent());

    for (int i = 0; i < targetList->getNumCues(); ++i)
    {
        const auto* child = targetList->getCue (i);
        // The separator keeps the text from being empty, so even a cue without number and name
        // gets an item.
        cueChooser.addItem (child->getCueNumber() + " - " + child->getName(), i + 1);

        if (child == ownGroup)
            cueChooser.setItemEnabled (i + 1, false);
    }

    // Index 2 selects id 3, the item added for that position; an index of -1 would give id 0 and
    // show "Select Cue".
    cueChooser.setSelectedId (targetList->indexOfCue (controlCue->getExternalCueId()) + 1, juce::dontSendNotification);
}

void CueControlCueEditor::comboBoxChanged (juce::ComboBox* box)
{
    auto* controlCue = getControlCue();
    auto* manager = dataModule.getCueListManager();

    if (controlCue == nullptr)
        return;

    if (box == &commandChooser)
    {
        // An id that matches no row, such as 0, changes nothing.
        for (const auto& command : cueControlCommands)
            if (command.itemId == commandChooser.getSelectedId())
                controlCue->setControlAction (command.action);
    }
    else if (box == &listChooser && manager != nullptr)
    {
        // Turns the item id back into a position, id 3 into position 2, and stores the uid found
        // there.
        if (auto* chosenList = manager->getCueList (listChooser.getSelectedId() - 1))
            controlCue->setExternalListId (chosenList->getUid());
    }
    else if (box == &cueChooser && manager != nullptr)
    {
        // Looks up the list stored in the cue, as fillCueChooser() does, because the position
        // counts within that list.
        if (auto* targetList = manager->getCueListByUid (controlCue->getExternalListId()))
            if (auto* chosenCue = targetList->getCue (cueChooser.getSelectedId() - 1))
                controlCue->setExternalCueId (chosenCue->getUid());
    }
}

void CueControlCueEditor::paint (juce::Graphics&)
{
}
