/*
 * Shows one cue list at a time, with a combo box to choose it and a button to add another. Every
 * change of the shown list passes through setCueList(), which updates the view, its visibility and
 * the window manager's selected id together. Change messages arrive from the window manager, the
 * list manager and each list, and changeListenerCallback() sorts them by source. The combo box is
 * only a mirror: it is rebuilt silently from the manager, and just a user's choice in it leads
 * back to setCueList().
 */
#include "ui/cues/LiveCueList.h"

#include "BinaryData.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "ui/cues/CueListWindowManager.h"

LiveCueList::LiveCueList (CueListWindowManager* windows, CueListManager* lists, DataModule* dataModule,
                          juce::ApplicationCommandManager& commandManager)
    : windowManager (windows), cueListManager (lists), cueUi (lists, dataModule, commandManager)
{
    setComponentID ("live-cue-list");

    comboList.setComponentID ("comboList");
    comboList.setEditableText (false);
    comboList.setJustificationType (juce::Justification::centredLeft);
    comboList.setTextWhenNothingSelected ({});
    comboList.setTextWhenNoChoicesAvailable ("(no choices)");
    comboList.addListener (this);
    addAndMakeVisible (comboList);

    label.setFont (juce::Font (15.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setEditable (false);
    addAndMakeVisible (label);

    cueUi.setComponentID ("cueUi");
    addAndMakeVisible (cueUi);

    addButton.setComponentID ("addButton");

    if (auto plus = juce::Drawable::createFromImageData (BinaryData::PlusSymbolGreen_svg, BinaryData::PlusSymbolGreen_svgSize))
        addButton.setImages (plus.get(), plus.get(), nullptr);

    addButton.onClick = [this]
    {
        // The new list is shown at once, but setCueList() leaves the combo box alone; its items
        // are rebuilt by refreshListCombo().
        if (cueListManager != nullptr)
            setCueList (cueListManager->addCueList());
    };
    addAndMakeVisible (addButton);

    if (cueListManager != nullptr)
        cueListEvents.emplace (*cueListManager, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                               &juce::ChangeBroadcaster::removeChangeListener);

    if (windowManager != nullptr)
        windowEvents.emplace (*windowManager, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                              &juce::ChangeBroadcaster::removeChangeListener);

    followLists();
    refreshListCombo();
    // The view starts empty and hidden, and the window manager's selected id becomes 0. A list to
    // be shown must therefore be chosen after construction.
    setCueList (nullptr);
    setSize (600, 400);
}

LiveCueList::~LiveCueList() = default;

void LiveCueList::setCueList (CueList* list)
{
    // The list shown already keeps its tree as it is (open groups, selection, scroll position).
    if (list == nullptr || list != cueUi.getCueList())
        cueUi.setCueList (list);

    cueUi.setVisible (list != nullptr);

    if (windowManager != nullptr)
        windowManager->setSelectedLiveListId (list != nullptr ? list->getUid() : 0);
}

void LiveCueList::selectListById (int listUid)
{
    // An id for which the manager returns no list ends as null, so the view hides and 0 is written
    // back to the window manager in place of that id.
    setCueList (cueListManager != nullptr ? cueListManager->getCueListByUid (listUid) : nullptr);
    refreshListCombo();
}

void LiveCueList::refreshListCombo()
{
    // The shown list was deleted: show none (the view hides, the live list id becomes 0).
    if (cueUi.getCueList() == nullptr && cueUi.isVisible())
        setCueList (nullptr);

    auto* shown = cueUi.getCueList();
    const auto shownId = shown != nullptr ? shown->getUid() : 0;

    comboList.clear (juce::dontSendNotification);

    for (int i = 0; cueListManager != nullptr && i < cueListManager->getNumCueLists(); ++i)
        if (auto* list = cueListManager->getCueList (i))
            comboList.addItem (list->getName(), list->getUid());

    // Without a change message: the shown list is not assigned again, so its tree keeps its
    // open groups and selection.
    comboList.setSelectedId (shownId, juce::dontSendNotification);
}

void LiveCueList::followLists()
{
    // The old subscriptions go before new ones are made, so no list is followed twice and lists no
    // longer in the manager are dropped.
    listEvents.clear();

    for (int i = 0; cueListManager != nullptr && i < cueListManager->getNumCueLists(); ++i)
        if (auto* list = cueListManager->getCueList (i))
            listEvents.push_back (std::make_unique<ListEvents> (*list, static_cast<juce::ChangeListener&> (*this),
                                                                &juce::ChangeBroadcaster::addChangeListener,
                                                                &juce::ChangeBroadcaster::removeChangeListener));
}

void LiveCueList::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (windowManager != nullptr && source == windowManager)
    {
        // After a workspace recall or the full-screen switch the window manager names the list.
        selectListById (windowManager->getSelectedLiveListId());
    }
    else if (cueListManager != nullptr && source == cueListManager)
    {
        // The set of lists may have changed, so the subscriptions are rebuilt as well; otherwise a
        // new list's later renaming would not reach the combo box.
        followLists();
        refreshListCombo();
    }
    else
    {
        // A list broadcast (a new name, armed, Show Mode): only the names can have changed.
        refreshListCombo();
    }
}

void LiveCueList::comboBoxChanged (juce::ComboBox*)
{
    const auto id = comboList.getSelectedId();
    setCueList (id != 0 && cueListManager != nullptr ? cueListManager->getCueListByUid (id) : nullptr);
}

void LiveCueList::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (28, 28, 32));
}

void LiveCueList::resized()
{
    // The controls keep fixed distances from the right edge. At a width of 600 the label spans 259
    // to 379, the combo box 379 to 561 and the button 566 to 596.
    const auto w = getWidth();
    label.setBounds (w - 341, 2, 120, 24);
    comboList.setBounds (w - 221, 2, 182, 24);
    addButton.setBounds (w - 34, 2, 30, 24);
    cueUi.setBounds (0, 27, w, getHeight() - 28);
}
