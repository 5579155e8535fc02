/*
 * Keeps a tree of cues in which each group owns its children and each child points back to its
 * parent. Adding, copying, loading and moving all end in insertCue, and taking out ends in
 * removeCueAt; these two keep ownership, parent pointers and the list's trigger registry in step,
 * so other code should not change the child array directly. Ticking passes down the tree and sets
 * the group's active and done flags from its children. The searches and getNextCueAfter walk the
 * same tree, down through sub-groups or up through the parents.
 */
#include "cues/CueGroup.h"

#include "cues/CueFactory.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/CueMidiTrigger.h"
#include "cues/CueOscTrigger.h"
#include "cues/CueTCTrigger.h"

#include <array>
#include <optional>

namespace
{
    /** The three triggers of a cue. */
    std::array<CueTrigger*, 3> triggersOf (const Cue& cue)
    {
        return { &cue.getMidiTrigger(), &cue.getOscTrigger(), &cue.getTcTrigger() };
    }

    /** The cue, then every cue nested in it when it is a group. */
    void forCueAndNested (Cue& cue, const std::function<void (Cue&)>& function)
    {
        function (cue);

        // forEachNestedCue leaves out the group it is called on, which is why the cue itself is
        // handled first.
        if (auto* group = dynamic_cast<CueGroup*> (&cue))
            group->forEachNestedCue (function);
    }
}

CueGroup::CueGroup()
    : Cue (CueTypeIds::group)
{
    setName ("Cue");
    updateDefaultName();
}

CueGroup::~CueGroup()
{
    children.clear (true);
}

//==============================================================================
bool CueGroup::needsRepaint()
{
    bool any = false;

    // The call stands left of the ||, so it runs even when any is already true. The other way
    // round, the children after the first true answer would not be asked.
    for (auto* child : children)
        any = child->needsRepaint() || any;

    return any;
}

std::unique_ptr<Cue> CueGroup::clone() const
{
    auto copy = std::make_unique<CueGroup>();
    copyTo (*copy);
    return copy;
}

void CueGroup::save (juce::ValueTree& tree) const
{
    Cue::save (tree);
    tree.setProperty (CueIds::cueGroupMode, groupMode, nullptr);

    juce::ValueTree items (CueIds::cueGroupSubItems);

    for (auto* child : children)
    {
        juce::ValueTree item (CueIds::vnCue);
        // A child group saves its own sub-items in this call, so the stored form nests as deep as
        // the groups do.
        child->save (item);
        items.appendChild (item, nullptr);
    }

    tree.appendChild (items, nullptr);
}

void CueGroup::load (const juce::ValueTree& tree, bool newUid)
{
    Cue::load (tree, newUid);
    groupMode = tree.getProperty (CueIds::cueGroupMode, false);

    const auto items = tree.getChildWithName (CueIds::cueGroupSubItems);

    for (int i = 0; i < items.getNumChildren(); ++i)
    {
        const auto item = items.getChild (i);

        if (! item.hasType (CueIds::vnCue))
            continue;

        auto cue = createCueForType (item.getProperty (CueIds::cueTypeId, 0));

        if (cue == nullptr)
            continue;

        // Inserted first, so that its active triggers find the list while it loads.
        auto* loaded = cue.release();
        // The index counts skipped items too. In an empty group, if item 1 is skipped, item 2
        // arrives with index 2 while there is one child, so it is appended and the order holds.
        insertCue (loaded, i, newUid);
        loaded->load (item, newUid);
    }
}

void CueGroup::start (DataModule* dataModule)
{
    resetRunState();

    for (auto* child : children)
        if (! groupMode || ! child->isGroup())
            child->start (dataModule);
}

void CueGroup::stop()
{
    Cue::stop();

    for (auto* child : children)
        child->stop();
}

bool CueGroup::tickAction (CueListManager* manager, DataModule* dataModule)
{
    // Declared at function level so that the lock, once taken, is held until the method returns,
    // including the early return in the loop. Without a manager the children are ticked unlocked.
    std::optional<juce::ScopedLock> lock;

    if (manager != nullptr)
        lock.emplace (manager->getLock());

    bool anyActive = false;

    for (auto* child : children)
    {
        if (child->isActive())
        {
            child->tickCue (manager, dataModule);

            // Asked again because the tick may have ended the child.
            if (child->isActive())
                anyActive = true;
        }

        // Only a running child holds the ones after it: a sub-group with a post-wait that was
        // never fired does not keep the group running.
        if (child->isActive() && child->isPostWaitPending())
        {
            active = true;
            actionDone = false;
            // The children after this one get no tick this time round, even if they are active.
            return false;
        }
    }

    active = anyActive;
    actionDone = ! anyActive;
    return ! anyActive;
}

void CueGroup::removeCue (Cue* cue, bool deleteIt)
{
    // For a cue that is not a child the position is -1, so nothing is taken out and just the
    // change message goes out.
    removeCueAt (children.indexOf (cue), deleteIt);
}

//==============================================================================
void CueGroup::insertCue (Cue* cue, int index, bool renumber)
{
    if (cue == nullptr)
        return;

    if (children.contains (cue))
    {
        sendChangeMessage();
        return;
    }

    // A group can hold neither itself nor one of the groups it is in.
    if (cue == this || isChildOf (dynamic_cast<CueGroup*> (cue)))
    {
        jassertfalse;
        return;
    }

    // Has to come before the insertion: two groups holding the same cue would both delete it. It
    // also makes the old list drop its running entries and triggers for the cue.
    if (auto* previousParent = cue->parent)
        previousParent->removeCueAt (previousParent->children.indexOf (cue), false);

    if (index >= 0 && index < children.size())
        children.insert (index, cue);
    else
        children.add (cue);

    cue->parent = this;

    // In a group numbered 3, a numbered cue inserted at index 2 becomes 3.2. A cue without a
    // number stays without one.
    if (renumber && cue->getCueNumber().isNotEmpty())
        cue->setCueNumber (getCueNumber().isEmpty() ? juce::String (index)
                                                    : getCueNumber() + "." + juce::String (index));

    // A group that is not yet in a list registers nothing here. Its nested triggers are picked up
    // when the group itself is inserted into a list, since the walk covers everything below the
    // cue.
    if (auto* list = getCueList())
    {
        forCueAndNested (*cue, [list] (Cue& c)
        {
            for (auto* trigger : triggersOf (c))
                if (trigger->isActive())
                    list->registerTrigger (trigger);
        });
    }

    sendChangeMessage();
}

void CueGroup::duplicateCue (const Cue* cue, int index)
{
    if (cue == nullptr)
        return;

    auto* copy = cue->clone().release();
    insertCue (copy, index, true);

    // Runs after the insertion, when the copy has a parent and its list can be reached.
    forCueAndNested (*copy, [] (Cue& c)
    {
        for (auto* trigger : triggersOf (c))
            trigger->setActive (trigger->isActive());
    });
}

CueGroup* CueGroup::addNewGroup (int index)
{
    auto* group = new CueGroup();
    // This number is a placeholder: insertCue renumbers only cues that already have one. With
    // index 2 in a group numbered 4 the result is 4.3, named "Cue 3".
    group->setCueNumber (juce::String (index));
    insertCue (group, index + 1, true);
    sendChangeMessage();
    group->setName ("Cue " + juce::String (index + 1));
    return group;
}

Cue* CueGroup::insertNewCue (std::unique_ptr<Cue> cue, int index)
{
    if (cue == nullptr)
        return nullptr;

    CueGroup* into = this;

    if (auto* list = dynamic_cast<CueList*> (this); list != nullptr && ! cue->isGroup())
    {
        into = list->addNewGroupAt (index);
        index = 0;
    }

    auto* inserted = cue.release();
    into->insertCue (inserted, index, true);
    return inserted;
}

void CueGroup::moveCues (const juce::Array<Cue*>& cues, int index, bool copy)
{
    juce::Array<Cue*> moving;

    for (auto* c : cues)
        if (c != nullptr && c->hasParent() && c != this && ! isChildOf (dynamic_cast<CueGroup*> (c)))
            moving.add (c);

    if (moving.isEmpty())
        return;

    auto position = juce::jlimit (0, getNumCues(), index);

    if (! copy)
    {
        // The index counts the children as they stand without the moved ones.
        const auto before = position;

        // Counted before anything is taken out, while the positions are still the old ones. With
        // A, B, C, D and A and B moved to index 3, the position drops to 1, and the result is C,
        // A, B, D.
        for (auto* c : moving)
            if (c->getParent() == this && children.indexOf (c) < before)
                --position;

        // All cues leave their parents before the first is inserted. insertCue leaves a cue that
        // is already a child where it is, so a move within one group depends on this.
        for (auto* c : moving)
            c->getParent()->removeCue (c, false);
    }

    auto* list = dynamic_cast<CueList*> (this);
    CueGroup* wrapper = nullptr;

    for (auto* c : moving)
    {
        CueGroup* into = this;
        auto at = position;

        // An action never stands in the list itself: it goes into one new group at the place.
        if (list != nullptr && ! c->isGroup())
        {
            // The new group takes up one place, hence the increment. Moving action X, group G and
            // action Y to index 2 of a list puts X and Y in the new group at 2 and G at 3.
            if (wrapper == nullptr)
                wrapper = list->addNewGroupAt (position++);

            into = wrapper;
            at = wrapper->getNumCues();
        }
        else
        {
            ++position;
        }

        if (copy)
            into->duplicateCue (c, at);
        else
            into->insertCue (c, at, false);
    }
}

int CueGroup::indexOfCue (int cueUid) const noexcept
{
    for (int i = 0; i < children.size(); ++i)
        if (children.getUnchecked (i)->getUid() == cueUid)
            return i;

    return -1;
}

Cue* CueGroup::getChildByUid (int cueUid) const noexcept
{
    if (cueUid == 0)
        return nullptr;

    // An unknown uid gives index -1, for which the array returns null.
    return children[indexOfCue (cueUid)];
}

Cue* CueGroup::findCueByUid (int cueUid) const noexcept
{
    for (auto* child : children)
    {
        if (child->getUid() == cueUid)
            return child;

        if (auto* group = dynamic_cast<const CueGroup*> (child))
            if (auto* found = group->findCueByUid (cueUid))
                return found;
    }

    return nullptr;
}

Cue* CueGroup::findCueByNumber (const juce::String& cueNumber) const
{
    if (cueNumber.isEmpty())
        return nullptr;

    for (auto* child : children)
    {
        if (child->getCueNumber() == cueNumber)
            return child;

        if (auto* group = dynamic_cast<const CueGroup*> (child))
            if (auto* found = group->findCueByNumber (cueNumber))
                return found;
    }

    return nullptr;
}

void CueGroup::setGroupMode (bool shouldBeInGroupMode)
{
    groupMode = shouldBeInGroupMode;
    sendChangeMessage();
}

Cue* CueGroup::getNextCueAfter (const Cue* cue, bool leaving) const
{
    const CueGroup* group = this;

    // Each turn either returns or climbs one level. After the last child of G1 the search goes on
    // with G1 in its parent and returns the sibling behind it, G2.
    while (cue != nullptr && group != nullptr)
    {
        if (! leaving)
            if (auto* entered = dynamic_cast<const CueGroup*> (cue); entered != nullptr && entered->groupMode)
                if (auto* subGroup = entered->getFirstSubGroup())
                    return subGroup;

        const auto position = group->children.indexOf (const_cast<Cue*> (cue));

        if (position >= 0 && position < group->children.size() - 1)
            return group->children.getUnchecked (position + 1);

        // The cue's parent is the top of the tree, so there is no level left to climb to.
        if (cue->parent == nullptr || cue->parent->parent == nullptr)
            return nullptr;

        cue = cue->parent;
        group = cue->parent;
        // Without this, a parent in group mode would be entered again at its first sub-group, and
        // GO would go round in it.
        leaving = true;
    }

    return nullptr;
}

CueGroup* CueGroup::getFirstSubGroup() const noexcept
{
    for (auto* child : children)
        if (auto* group = dynamic_cast<CueGroup*> (child))
            return group;

    return nullptr;
}

void CueGroup::removeCueAt (int index, bool deleteIt)
{
    if (auto* child = children[index])
    {
        // The list keeps no pointer to the child or anything in it: neither a running entry
        // nor a registered trigger, whether the child is deleted or moved to another group.
        if (auto* list = getCueList())
            list->releaseCue (*child);

        if (deleteIt)
        {
            children.remove (index, true);
        }
        else
        {
            children.remove (index, false);
            // From here the child has no owner, and the caller must insert it elsewhere or delete
            // it. The cleared parent tells insertCue that there is no group to take it out of.
            child->parent = nullptr;
        }
    }

    sendChangeMessage();
}

void CueGroup::listCues (int kindTypeId, bool includeGroups, juce::ValueTree& tree) const
{
    for (auto* child : children)
    {
        // A matching child is listed but not searched, so asking for the group type id does not
        // reach groups nested inside a listed one.
        if (child->getTypeId() == kindTypeId)
        {
            juce::ValueTree entry (CueIds::childCue);
            entry.setProperty (CueIds::name, child->getName(), nullptr);
            entry.setProperty (CueIds::childCueId, CueIds::storeId (child->getUid()), nullptr);
            tree.appendChild (entry, nullptr);
        }
        else if (auto* group = dynamic_cast<const CueGroup*> (child))
        {
            if (includeGroups)
            {
                juce::ValueTree entry (CueIds::childCue);
                entry.setProperty (CueIds::name, child->getName(), nullptr);
                entry.setProperty (CueIds::childCueId, CueIds::storeId (child->getUid()), nullptr);
                entry.setProperty (CueIds::isGroup, true, nullptr);
                tree.appendChild (entry, nullptr);
            }

            // The same tree is passed down, so the entries form one flat list whatever the
            // nesting.
            group->listCues (kindTypeId, includeGroups, tree);
        }
    }
}

void CueGroup::forEachNestedCue (const std::function<void (Cue&)>& function) const
{
    for (auto* child : children)
    {
        // The function must not remove or delete the cue it is given: the child is used again
        // right after the call, and the loop is still running over the array.
        function (*child);

        if (auto* group = dynamic_cast<const CueGroup*> (child))
            group->forEachNestedCue (function);
    }
}
