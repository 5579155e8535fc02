/*
 * Runs a one-shot command on a cue list when the cue is ticked. The target is kept as uids and
 * looked up again on each tick, so no pointer to a list or cue is held in between. The setters
 * send a change message, and the chosen action also picks the default name. Saving and loading go
 * through the base class first, then handle the three fields of this kind.
 */
#include "cues/CueControlCue.h"

#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "model/DataModule.h"

CueControlCue::CueControlCue()
    : CueAction (CueTypeIds::cueControl)
{
    updateDefaultName();
}

CueControlCue::~CueControlCue() = default;

std::unique_ptr<Cue> CueControlCue::clone() const
{
    auto copy = std::make_unique<CueControlCue>();
    copyTo (*copy);
    return copy;
}

void CueControlCue::setControlAction (int action)
{
    controlAction = action;
    updateDefaultName();
    sendChangeMessage();
}

void CueControlCue::setExternalListId (int listUid)
{
    externalListId = listUid;
    sendChangeMessage();
}

void CueControlCue::setExternalCueId (int cueUid)
{
    externalCueId = cueUid;
    sendChangeMessage();
}

void CueControlCue::updateDefaultName()
{
    switch (controlAction)
    {
        case goNext:      setDefaultName ("Go Next"); break;
        case fireCue:     setDefaultName ("Fire Cue"); break;
        case setNextCue:  setDefaultName ("Set Next Cue"); break;
        case armList:     setDefaultName ("Arm List"); break;
        default:          break;
    }
}

bool CueControlCue::tickAction (CueListManager* manager, DataModule* dataModule)
{
    // The manager passed in wins; the data module is asked only when there is none. With neither,
    // the list stays null and the tick ends.
    if (manager == nullptr && dataModule != nullptr)
        manager = dataModule->getCueListManager();

    auto* list = manager != nullptr ? manager->getCueListByUid (externalListId) : nullptr;

    if (list == nullptr)
        return true;

    auto* cue = externalCueId != 0 ? list->getChildByUid (externalCueId) : nullptr;

    switch (controlAction)
    {
        case goNext:
            list->go();
            break;

        case fireCue:
            if (cue != nullptr)
                list->fireCue (cue, true);
            break;

        case setNextCue:
            // Unlike the fire case, a cue that was not found is passed on here as null.
            list->setNextCue (cue);
            break;

        case armList:
            manager->setSelectedCueList (list, true);
            break;

        default:
            break;
    }

    return true;
}

void CueControlCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (CueIds::externalCueId, CueIds::storeId (externalCueId), nullptr);
    tree.setProperty (CueIds::externalListId, CueIds::storeId (externalListId), nullptr);
    tree.setProperty (CueIds::controlAction, controlAction, nullptr);
}

void CueControlCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);
    externalCueId = CueIds::readId (tree, CueIds::externalCueId);
    externalListId = CueIds::readId (tree, CueIds::externalListId);
    // A tree without this property gives 0, which is goNext.
    controlAction = (int) tree.getProperty (CueIds::controlAction, 0);
}
