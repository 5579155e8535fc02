#include "ui/cues/CueListUi.h"

#include "services/ModalPrompts.h"
#include "cues/CueList.h"

#include <algorithm>

CueListUi::CueListUi()
{
    setRootItemVisible (false);
    setDefaultOpenness (true);
    setMultiSelectEnabled (true);
    setOpenCloseButtonsVisible (false);
    addKeyListener (this);
    setEnabled (false);
}

CueListUi::~CueListUi()
{
    stopTimer();
    listEvents.reset();
    removeKeyListener (this);
    setRootItem (nullptr);
    rootItem.reset();
}

//==============================================================================
void CueListUi::setCueList (CueList* list)
{
    listEvents.reset();
    cueList = list;

    // A list newly shown is not scrolled to its next cue: the moves from here on are followed.
    followedNextCueMoves = list != nullptr ? list->getNumNextCueMoves() : 0;

    if (list != nullptr)
        listEvents.emplace (*list, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                            &juce::ChangeBroadcaster::removeChangeListener);

    setEnabled (list != nullptr);
    rebuild (true);
    setColour (juce::TreeView::dragAndDropIndicatorColourId, juce::Colour (0xff00ff00));
}

CueList* CueListUi::getCueList() const noexcept
{
    return cueList.get();
}

void CueListUi::rebuild (bool refresh)
{
    stopTimer();

    if (auto* list = cueList.get())
    {
        if (rootItem == nullptr)
        {
            rootItem = std::make_unique<CueListUiItem> (list);
            setRootItem (rootItem.get());
            rootItem->rebuildChildren();
        }
        else if (refresh)
        {
            rootItem->clearSubItems();
            rootItem->setCue (list);
        }
    }
    else if (rootItem != nullptr)
    {
        setRootItem (nullptr);
        rootItem.reset();
    }

    startTimer (150);
}

//==============================================================================
void CueListUi::go()
{
    if (auto* list = cueList.get())
        list->go();
}

void CueListUi::setNextCue (Cue* cue)
{
    if (auto* list = cueList.get())
    {
        // This view scrolls now and notes the move as followed, so that its timer does not
        // scroll back to the cue after the user has scrolled away.
        list->setNextCue (cue);
        followedNextCueMoves = list->getNumNextCueMoves();
        scrollToCue (list->getNextCue());
    }
}

void CueListUi::fireCue (Cue* cue)
{
    if (auto* list = cueList.get())
        list->fireCue (cue, true);
}

CueListUiItem* CueListUi::findItemForCue (const Cue* cue) const
{
    return rootItem != nullptr && cue != nullptr ? rootItem->findItemForCue (cue) : nullptr;
}

void CueListUi::scrollToCue (Cue* cue)
{
    if (auto* item = findItemForCue (cue))
        scrollToKeepItemVisible (item);
}

//==============================================================================
juce::Array<Cue*> CueListUi::getSelectedCues() const
{
    juce::Array<Cue*> result;

    for (int i = 0; i < getNumSelectedItems(); ++i)
    {
        auto* item = dynamic_cast<CueListUiItem*> (getSelectedItem (i));
        auto* cue = item != nullptr ? item->getCue() : nullptr;

        if (cue == nullptr)
            continue;

        if (item->getNumSubItems() > 0)
            if (auto* group = dynamic_cast<CueGroup*> (cue))
                result.removeIf ([group] (Cue* c) { return c->isChildOf (group); });

        const auto inside = std::any_of (result.begin(), result.end(), [cue] (Cue* c)
                                         { auto* group = dynamic_cast<CueGroup*> (c); return group != nullptr && cue->isChildOf (group); });

        if (! inside)
            result.add (cue);
    }

    return result;
}

void CueListUi::deleteSelectedCues()
{
    if (getNumSelectedItems() == 0)
        return;

    const auto question = juce::translate ("Do you want to delete the selected cues?");

    if (! ModalPrompts::showOkCancel ({ this }, question, question, juce::translate ("Yes"), juce::translate ("No")))
        return;

    const auto cues = getSelectedCues();
    clearSelectedItems();

    // Deleting a group deletes what is in it: hold every cue weakly and skip the ones gone.
    juce::Array<juce::WeakReference<Cue>> doomed;

    for (auto* cue : cues)
        doomed.add (cue);

    for (auto& cue : doomed)
        if (auto* c = cue.get())
            if (auto* parent = c->getParent())
                parent->removeCue (c, true);

    notifySelectionListeners();
}

//==============================================================================
void CueListUi::expandAll()
{
    if (rootItem != nullptr)
        for (int i = 0; i < rootItem->getNumSubItems(); ++i)
            rootItem->getSubItem (i)->setOpen (true);
}

void CueListUi::contractAll()
{
    if (rootItem != nullptr)
        for (int i = 0; i < rootItem->getNumSubItems(); ++i)
            rootItem->getSubItem (i)->setOpen (false);
}

void CueListUi::setShowMode (bool shouldBeInShowMode)
{
    showMode = shouldBeInShowMode;
    contractAll();

    // The rows' heights depend on the mode: let the tree measure them again.
    if (rootItem != nullptr)
        rootItem->treeHasChanged();

    repaint();
}

//==============================================================================
void CueListUi::addCueSelectionListener (CueSelectionListener* listener)
{
    if (listener != nullptr)
        selectionListeners.add (listener);   // a listener already there is not added again
}

void CueListUi::removeCueSelectionListener (CueSelectionListener* listener)
{
    selectionListeners.remove (listener);
}

void CueListUi::notifySelectionListeners()
{
    const auto selected = getSelectedCues();
    selectionListeners.call ([&selected] (CueSelectionListener& l) { l.cueSelectionChanged (selected); });
}

//==============================================================================
void CueListUi::changeListenerCallback (juce::ChangeBroadcaster*)
{
    rebuild (false);
    notifySelectionListeners();
}

void CueListUi::timerCallback()
{
    if (rootItem != nullptr)
        rootItem->refreshRunState();

    // Each view of the list follows GO on its own: the count of moves, not a flag that the
    // first view to read it would clear for the others.
    if (auto* list = cueList.get())
    {
        const auto moves = list->getNumNextCueMoves();

        if (moves != followedNextCueMoves)
        {
            followedNextCueMoves = moves;
            scrollToCue (list->getNextCue());
        }
    }
}

bool CueListUi::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.isKeyCode (juce::KeyPress::deleteKey)
        || (key.isKeyCode (juce::KeyPress::backspaceKey) && key.getModifiers().isCtrlDown()))
    {
        deleteSelectedCues();
        return true;
    }

    return false;
}

void CueListUi::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (40, 40, 50));
}
