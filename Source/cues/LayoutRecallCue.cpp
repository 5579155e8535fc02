/*
 * Keeps the id of one layout, stores it with the cue and hands it to the subclass's recall when
 * the cue's action runs.
 */
#include "cues/LayoutRecallCue.h"

#include "model/DataModule.h"
#include "model/MainContent.h"

LayoutRecallCue::LayoutRecallCue (int kind, const juce::Identifier& key, const juce::String& nameWithoutLayout)
    : CueAction (kind),
      idKey (key),
      defaultName (nameWithoutLayout)
{
    // During construction this call reaches this class's own version, not a subclass's override.
    updateDefaultName();
}

LayoutRecallCue::~LayoutRecallCue() = default;

void LayoutRecallCue::setRecalled (int id, const juce::String& nameOfLayout)
{
    recalledId = id;

    // An empty name leaves the former default name in place, while the new id is taken all the
    // same.
    if (nameOfLayout.isNotEmpty())
        setDefaultName (nameOfLayout);

    sendChangeMessage();
}

void LayoutRecallCue::updateDefaultName()
{
    setDefaultName (defaultName);
}

bool LayoutRecallCue::tickAction (CueListManager*, DataModule* dataModule)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto* ui = dataModule != nullptr ? dataModule->getMainContent() : nullptr)
        recall (*ui, recalledId);

    return true;
}

void LayoutRecallCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (idKey, CueIds::storeId (recalledId), nullptr);
}

void LayoutRecallCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);
    recalledId = CueIds::readId (tree, idKey);
}
