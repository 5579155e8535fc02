#pragma once

#include "cues/Cue.h"

#include <functional>

/** A cue that owns an ordered list of child cues, which may be groups themselves; a CueList is
    the top-level group (type id 16).

    Without group mode the group fires all its children at once and GO passes over it as one cue;
    in group mode firing it starts only its children that are not groups, and GO then steps into
    its sub-groups one by one.

    Stored form: the common cue form, "CueGroupMode", then a child "CueGroupSubItems" holding one
    "VNCue" tree per child cue (written also when the group is empty).

    Message thread. Changes to the running cues and trigger registry of the group's list take
    the cue-list manager's lock; the group steps its children (tickAction) under that lock.
*/
class CueGroup : public Cue
{
public:
    CueGroup();
    ~CueGroup() override;

    //==============================================================================
    /** Asks every child (so every child's countdown moves on); true when any answered true. */
    bool needsRepaint() override;
    bool isGroup() const noexcept override              { return true; }
    int getNumCues() const noexcept override            { return children.size(); }

    /** A copy of the group and of every cue in it, each with a fresh uid. */
    std::unique_ptr<Cue> clone() const override;

    void save (juce::ValueTree& tree) const override;

    /** The common form, "CueGroupMode" (false when missing), then each "VNCue" child of
        "CueGroupSubItems" in order: made by createCueForType, inserted, then loaded (so that its
        active triggers find the list). Other children and unknown type ids are skipped. Loaded
        cues are added to the children already there. */
    void load (const juce::ValueTree& tree, bool newUid) override;

    /** Resets the run, then starts every child (group mode: every child that is not a group). */
    void start (DataModule* dataModule) override;

    /** The cue's stop, then every child's. */
    void stop() override;

    /** Steps the running children in order under the manager's lock. A running child whose
        post-wait is pending holds the children after it (the group stays active). Done when no
        child is active any more. */
    bool tickAction (CueListManager* manager, DataModule* dataModule) override;

    /** Takes a child out: removeCueAt at its position. */
    virtual void removeCue (Cue* cue, bool deleteIt);

    /** True; a CueList answers false. */
    virtual bool isInnerGroup() const noexcept           { return true; }

    //==============================================================================
    /** Takes ownership of the cue and inserts it before index (appends when index is out of
        range); a cue that is already a child only gets a change message, one held by another
        group is taken out of it first, and the group itself or one of its ancestors is refused.
        With renumber a numbered cue becomes the group's number + "." + index (or index alone when
        the group is unnumbered). The cue's active triggers register with the group's list. */
    void insertCue (Cue* cue, int index, bool renumber);

    /** Inserts a copy of the cue with fresh uids at index, renumbered, and switches every
        trigger of the copy to its own state again (the active ones register). */
    void duplicateCue (const Cue* cue, int index);

    /** A new group numbered index + 1 (after the group's own number and a "."), named
        "Cue " + (index + 1), inserted before index + 1. */
    CueGroup* addNewGroup (int index);

    /** Takes ownership of a new cue and inserts it before index, renumbered (insertCue). An
        action never stands in a cue list itself: inserted into a list it goes, as the first cue,
        into a new group made at the index (CueList::addNewGroupAt). Returns the inserted cue;
        null for a null cue. */
    Cue* insertNewCue (std::unique_ptr<Cue> cue, int index);

    /** Moves the cues (with copy: inserts copies, see duplicateCue) into this group before
        index, in their order; the index is first limited to the children. Skipped: null cues,
        cues without a parent (a cue list), this group, and the groups this group is in (a group
        never goes into its own child).

        A move counts the index among the children as they stand without the moved ones: each
        moved child that stood before the index lowers it by one. Moved cues keep their numbers.
        Into a cue list, groups land at the index while every action goes into one new group
        made there (CueList::addNewGroupAt), in their order. */
    void moveCues (const juce::Array<Cue*>& cues, int index, bool copy);

    /** The child at index, or null. */
    Cue* getCue (int index) const noexcept              { return children[index]; }

    /** The position of the direct child with that uid, or -1. */
    int indexOfCue (int cueUid) const noexcept;

    /** The direct child with that uid; null for uid 0 and when there is none. */
    Cue* getChildByUid (int cueUid) const noexcept;

    /** The first cue with that uid or number in depth-first pre-order (each child before its
        own children); null when none, and for an empty number. */
    Cue* findCueByUid (int cueUid) const noexcept;
    Cue* findCueByNumber (const juce::String& number) const;

    bool getGroupMode() const noexcept                  { return groupMode; }
    void setGroupMode (bool shouldBeInGroupMode);

    /** The depth-first successor of a child, which moves a list's next cue: a group in group mode
        is entered at its first sub-group, any other cue is followed by its next sibling, and
        after the last child of an inner group the step continues after that group. A group in
        group mode without sub-group is followed by its next sibling. Null at the end of the list.
        leaving is set when the step has just left the cue (a group), which is not entered again. */
    Cue* getNextCueAfter (const Cue* cue, bool leaving) const;

    /** The first child that is a group, or null. */
    CueGroup* getFirstSubGroup() const noexcept;

    /** Takes the child at index out, deleting it with deleteIt. The child and every cue nested
        in it leave the running cues and the trigger registry of the group's list, whether it is
        deleted or moved. An index out of range changes nothing but the change message. */
    void removeCueAt (int index, bool deleteIt);

    /** Appends a "ChildCue" ("Name", "Id") for every cue of that type id, depth first; groups of
        another type are searched, and listed too (with "IsGroup") when asked. */
    void listCues (int kindTypeId, bool includeGroups, juce::ValueTree& tree) const;

    /** Calls the function with every cue nested in the group, depth first, pre-order. */
    void forEachNestedCue (const std::function<void (Cue&)>& function) const;

private:
    juce::OwnedArray<Cue> children;
    bool groupMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueGroup)
};
