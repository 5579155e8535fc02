#include "ui/cues/CueListComponent.h"

#include "cues/CueList.h"
#include "cues/CueListManager.h"

CueListComponent::CueListComponent (CueListManager* manager, DataModule* root)
    : cueListManager (manager), dataModule (root)
{
    rows.setModel (this);
    rows.setRowHeight (24);
    rows.setColour (juce::ListBox::backgroundColourId, juce::Colour (28, 28, 32));
    addAndMakeVisible (rows);

    if (cueListManager != nullptr)
        cueListEvents.emplace (*cueListManager, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                               &juce::ChangeBroadcaster::removeChangeListener);

    startTimer (150);
}

CueListComponent::~CueListComponent()
{
    rows.setModel (nullptr);
}

void CueListComponent::setCueList (CueList* list)
{
    listUid = list != nullptr ? list->getUid() : 0;
    shownNextRow = getNextCueRow();
    rows.updateContent();
    rows.repaint();
}

CueList* CueListComponent::getCueList() const
{
    return cueListManager != nullptr && listUid != 0 ? cueListManager->getCueListByUid (listUid) : nullptr;
}

juce::StringArray CueListComponent::getRowTexts() const
{
    juce::StringArray texts;

    if (auto* list = getCueList())
        for (int i = 0; i < list->getNumCues(); ++i)
            if (auto* cue = list->getCue (i))
                texts.add (cue->getCueNumber() + " " + cue->getName());

    return texts;
}

int CueListComponent::getNextCueRow() const
{
    auto* list = getCueList();
    auto* next = list != nullptr ? list->getNextCue() : nullptr;

    for (int i = 0; next != nullptr && i < list->getNumCues(); ++i)
        if (list->getCue (i) == next)
            return i;

    return -1;
}

int CueListComponent::getNumRows()
{
    auto* list = getCueList();
    return list != nullptr ? list->getNumCues() : 0;
}

void CueListComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    auto* list = getCueList();
    auto* cue = list != nullptr ? list->getCue (row) : nullptr;

    if (cue == nullptr)
        return;

    if (row == shownNextRow)
        g.fillAll (juce::Colour (0xff379bc0));
    else if (selected)
        g.fillAll (juce::Colour (0xff3b3b3b));

    g.setColour (juce::Colours::white);
    g.setFont (15.0f);
    g.drawText (cue->getCueNumber(), 6, 0, 60, height, juce::Justification::centredLeft, true);
    g.drawText (cue->getName(), 70, 0, width - 76, height, juce::Justification::centredLeft, true);
}

void CueListComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    shownNextRow = getNextCueRow();
    rows.updateContent();
    rows.repaint();
}

void CueListComponent::timerCallback()
{
    const auto next = getNextCueRow();

    if (next != shownNextRow)
    {
        shownNextRow = next;

        if (next >= 0)
            rows.scrollToEnsureRowIsOnscreen (next);

        rows.repaint();
    }
}

void CueListComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (28, 28, 32));
}

void CueListComponent::resized()
{
    rows.setBounds (getLocalBounds());
}
