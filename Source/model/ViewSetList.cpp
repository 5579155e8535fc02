/*
 * Owns the view sets in order and tracks the current one by a plain pointer into that array.
 * Whatever deletes a set therefore has to drop that pointer first. Each set also holds the address
 * of this list's plugins member, which is declared before the array and so outlives the sets.
 * Loading reuses sets by position, and the count it returns can go to removeFrom() to drop the
 * leftovers.
 */
#include "model/ViewSetList.h"

#include "model/DataModule.h"

namespace
{
    const juce::Identifier storedViewSetType ("ViewSet");
}

//==============================================================================
ViewSetList::ViewSetList (ViewSet::Plugins pluginsOfTheProject)
    : plugins (std::move (pluginsOfTheProject))
{
}

ViewSetList::~ViewSetList()
{
    clear();
}

int ViewSetList::indexOfId (int viewSetId) const noexcept
{
    for (int i = 0; i < sets.size(); ++i)
        if (sets.getUnchecked (i)->getId() == viewSetId)
            return i;

    return -1;
}

ViewSet* ViewSetList::findById (int viewSetId) const noexcept
{
    // An unknown id gives index -1, for which OwnedArray's operator[] returns null.
    return sets[indexOfId (viewSetId)];
}

ViewSet* ViewSetList::getOrMakeCurrent()
{
    if (current == nullptr)
    {
        // Replacing the random id with 1 cannot clash, as the list was empty.
        if (sets.isEmpty())
            sets.add (new ViewSet ("View Set 1", &plugins))->setId (1);

        current = sets.getFirst();
    }

    return current;
}

//==============================================================================
void ViewSetList::drawUnusedId (ViewSet& set) const
{
    // Ids are random: one that another set has already is drawn again, so that a recall by id
    // (view-set cues, workspaces) never finds two sets.
    const auto isTaken = [this, &set]
    {
        // The set is already in the list when this runs, so it must not be compared with itself.
        for (auto* other : sets)
            if (other != &set && other->getId() == set.getId())
                return true;

        return false;
    };

    while (isTaken())
        set.setId (newProcessorId());
}

ViewSet* ViewSetList::add (const juce::String& name)
{
    auto* set = sets.add (new ViewSet (name, &plugins));
    drawUnusedId (*set);
    return set;
}

ViewSet* ViewSetList::addStored (const juce::ValueTree& stored)
{
    auto* set = sets.add (new ViewSet ({}, &plugins));
    // The stored id is kept even when another set has it; lookups by id then find the earlier one.
    set->restoreFromValueTree (stored, true);
    return set;
}

void ViewSetList::remove (ViewSet* set)
{
    if (! sets.contains (set))
        return;

    // Has to come before the removal, which deletes the set and would leave current dangling.
    if (set == current)
        current = nullptr;

    sets.removeObject (set);
}

void ViewSetList::move (ViewSet* set, int newIndex)
{
    const auto index = sets.indexOf (set);

    // With 4 sets, a newIndex of 9 or -1 becomes 3.
    if (! juce::isPositiveAndBelow (newIndex, sets.size()))
        newIndex = sets.size() - 1;

    if (index >= 0 && index != newIndex)
        sets.move (index, newIndex);
}

void ViewSetList::clear()
{
    current = nullptr;
    sets.clear();
}

void ViewSetList::removeFrom (int index)
{
    // From the end, so the indices still to be visited do not shift. An index at or past the size
    // removes nothing.
    for (int i = sets.size(); --i >= index;)
    {
        if (sets.getUnchecked (i) == current)
            current = nullptr;

        sets.remove (i);
    }
}

//==============================================================================
bool ViewSetList::findStoredBounds (unsigned int processorId, juce::Point<int>& position, juce::Point<int>& size) const
{
    for (auto* set : sets)
        if (set->findStoredBounds (processorId, position, size))
            return true;

    return false;
}

void ViewSetList::removeProcessor (unsigned int processorId)
{
    for (auto* set : sets)
        set->removeProcessor (processorId);
}

//==============================================================================
void ViewSetList::saveToValueTree (juce::ValueTree& tree) const
{
    // Appends without clearing, so saving twice into one tree stores each set twice.
    for (auto* set : sets)
    {
        juce::ValueTree entry (storedViewSetType);
        set->saveToValueTree (entry);
        tree.appendChild (entry, nullptr);
    }
}

int ViewSetList::restoreFromValueTree (const juce::ValueTree& tree)
{
    int index = 0;

    for (const auto& entry : tree)
    {
        // Skipped children do not advance the index, so foreign entries between the sets do not
        // shift them.
        if (! entry.hasType (storedViewSetType))
            continue;

        // A reused set keeps its address, so current stays valid through a load.
        auto* set = index < sets.size() ? sets.getUnchecked (index)
                                        : sets.add (new ViewSet ({}, &plugins));
        set->restoreFromValueTree (entry, true);
        ++index;
    }

    return index;
}

juce::ValueTree ViewSetList::getStructure() const
{
    juce::ValueTree structure ("ViewSetsStructure");

    for (int i = 0; i < sets.size(); ++i)
    {
        juce::ValueTree entry (storedViewSetType);
        entry.setProperty ("name", sets.getUnchecked (i)->getName(), nullptr);
        entry.setProperty ("id", (juce::int64) sets.getUnchecked (i)->getId(), nullptr);
        entry.setProperty ("index", i, nullptr);
        structure.appendChild (entry, nullptr);
    }

    return structure;
}
