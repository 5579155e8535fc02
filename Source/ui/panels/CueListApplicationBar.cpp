/*
 * Two stacked labels mirror the manager's current cue and the selected list's next cue. Both texts
 * are read afresh from the manager when a relevant event comes, so no cue pointer is kept that
 * could go stale.
 */
#include "ui/panels/CueListApplicationBar.h"

#include "cues/Cue.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"

CueListApplicationBar::CueListApplicationBar (CueListManager& cuesToShow)
    : cues (cuesToShow),
      cueEvents (cuesToShow, *this, &CueListManager::addListener, &CueListManager::removeListener)
{
    setComponentID ("cue-list-bar");

    const juce::Colour backgrounds[] { juce::Colour (0xff379bc0), juce::Colour (0xff99eb3f) };
    juce::Label* labels[] { &activeCueLabel, &nextCueLabel };

    for (int i = 0; i < 2; ++i)
    {
        labels[i]->setComponentID (labels[i]->getName());
        labels[i]->setJustificationType (juce::Justification::centred);
        labels[i]->setColour (juce::Label::textColourId, juce::Colour (0xff000000));
        labels[i]->setColour (juce::Label::backgroundColourId, backgrounds[i].darker (0.4f).withMultipliedSaturation (0.5f));
        addAndMakeVisible (labels[i]);
    }

    // No event has arrived yet, so the handler is called by hand to fill both labels from the
    // present state.
    cueListChanged (CueListListener::nextCueChanged, 0);
}

CueListApplicationBar::~CueListApplicationBar() = default;

juce::String CueListApplicationBar::labelOf (const Cue* cue)
{
    if (cue == nullptr)
        return {};

    return cue->getCueNumber().isNotEmpty() ? cue->getCueNumber() : cue->getName();
}

void CueListApplicationBar::cueListChanged (int changeCode, int)
{
    // Either code renews both labels; other codes leave them as they are.
    if (changeCode != CueListListener::cueFired && changeCode != CueListListener::nextCueChanged)
        return;

    auto* list = cues.getSelectedCueList();
    activeCueLabel.setText (labelOf (cues.getCurrentCue()), juce::dontSendNotification);
    // With no list selected, labelOf gets null and the label goes blank.
    nextCueLabel.setText (labelOf (list != nullptr ? list->getNextCue() : nullptr), juce::dontSendNotification);
}

void CueListApplicationBar::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    // The weights add up to 1: a bar 100 pixels high gives 65 to the active cue and 35 to the
    // next.
    box.items.add (juce::FlexItem (activeCueLabel).withFlex (0.65f));
    box.items.add (juce::FlexItem (nextCueLabel).withFlex (0.35f));
    box.performLayout (getLocalBounds());
}
