/*
 * Switches a trigger on and off together with its entry in the registry of its cue's list, and
 * stores that state. The derived classes run this save() and load() first and then handle their
 * own values.
 */
#include "cues/CueTrigger.h"

#include "cues/Cue.h"
#include "cues/CueIds.h"
#include "cues/CueList.h"

CueTrigger::CueTrigger (Kind triggerKind, int uid, Cue* owner)
    : kind (triggerKind),
      cue (owner),
      cueId (uid)
{
}

CueTrigger::~CueTrigger() = default;

void CueTrigger::save (juce::ValueTree& tree) const
{
    tree.setProperty (CueIds::active, active, nullptr);
    tree.setProperty (CueIds::cueId, CueIds::storeId (getCueId()), nullptr);
}

void CueTrigger::load (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    // The id is set before setActive(), so that the trigger enters the registry with its loaded
    // id.
    setCueId (CueIds::readId (tree, CueIds::cueId));
    setActive ((bool) tree.getProperty (CueIds::active, false));
}

Cue* CueTrigger::getCue() const
{
    return cue.get();
}

void CueTrigger::setCue (Cue* newCue)
{
    cue = newCue;
}

void CueTrigger::setActive (bool on)
{
    auto* owner = cue.get();

    if (owner == nullptr)
        return;

    auto* list = owner->getCueList();

    if (on)
    {
        active = true;

        if (list != nullptr)
            list->registerTrigger (this);
    }
    else
    {
        // Leaves the registry first, so that the list does not hold a trigger already marked
        // inactive.
        if (list != nullptr)
            list->unregisterTrigger (this);

        active = false;
    }
}
