#pragma once

#include "model/ViewSet.h"

/** The ordered list of view sets, the current one, and the list's stored form: one "ViewSet"
    child per set in the project's "WindowManager" tree, and the "ViewSetsStructure" the remote
    control reports.

    It only keeps the list: it opens, closes and hands over no windows and broadcasts nothing.
    PluginWindowManager does that around it (recalling a set, for one, moves windows), and
    answers the sets' questions about the project's plug-ins (ViewSet::Plugins).

    Every set has an id no other set has, except sets restored with their stored id.

    Message thread only.
*/
class ViewSetList final
{
public:
    /** The sets ask those questions of the project's plug-ins (without answers they hold no
        items). */
    explicit ViewSetList (ViewSet::Plugins plugins = {});
    ~ViewSetList();

    //==============================================================================
    int size() const noexcept                           { return sets.size(); }
    bool isEmpty() const noexcept                       { return sets.isEmpty(); }

    /** Null out of range. */
    ViewSet* getSet (int index) const noexcept          { return sets[index]; }
    int indexOf (const ViewSet* set) const noexcept     { return sets.indexOf (set); }
    bool contains (const ViewSet* set) const noexcept   { return sets.contains (set); }

    /** The index of the first set with that id, -1 when none has it. */
    int indexOfId (int viewSetId) const noexcept;

    /** The set with that id, or null. */
    ViewSet* findById (int viewSetId) const noexcept;

    ViewSet* getCurrent() const noexcept                { return current; }
    void setCurrent (ViewSet* set) noexcept             { current = set; }

    /** The current set; without one, the first set becomes current, made as "View Set 1" with
        id 1 when the list is empty. */
    ViewSet* getOrMakeCurrent();

    //==============================================================================
    /** Appends a set with that name and an id none of the other sets has. */
    ViewSet* add (const juce::String& name);

    /** Appends a set built from a stored set (see ViewSet), with the stored name, id and items. */
    ViewSet* addStored (const juce::ValueTree& stored);

    /** Removes the set (forgetting it as the current one); nothing for a set not in the list. */
    void remove (ViewSet* set);

    /** An index outside the list means the last place. */
    void move (ViewSet* set, int newIndex);

    /** Deletes every set; none is current. */
    void clear();

    /** Deletes the sets from that index on (the current one among them is no longer current). */
    void removeFrom (int index);

    //==============================================================================
    /** The first stored bounds of the processor's window in any set, in list order. */
    bool findStoredBounds (unsigned int processorId, juce::Point<int>& position, juce::Point<int>& size) const;

    /** Forgets a removed plug-in in every set (see ViewSet::removeProcessor). */
    void removeProcessor (unsigned int processorId);

    //==============================================================================
    /** Appends one "ViewSet" child per set to the tree. */
    void saveToValueTree (juce::ValueTree& tree) const;

    /** Reads the tree's "ViewSet" children into the sets by index, adding sets as needed,
        without showing a window; returns how many it read. The sets beyond them stay. */
    int restoreFromValueTree (const juce::ValueTree& tree);

    /** "ViewSetsStructure" with one "ViewSet" child ("name", "id", "index") per set. */
    juce::ValueTree getStructure() const;

private:
    /** Draws the set a new id while another set has its id. */
    void drawUnusedId (ViewSet& set) const;

    const ViewSet::Plugins plugins;
    juce::OwnedArray<ViewSet> sets;
    ViewSet* current = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ViewSetList)
};
