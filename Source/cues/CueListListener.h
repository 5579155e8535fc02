#pragma once

/** Told of cue-list changes by the cue-list manager, on the message thread, from the most
    recently added listener to the first. */
class CueListListener
{
public:
    /** The change codes sent; no others are. */
    enum ChangeCode
    {
        listRemoved = 1,        // uid of the list, sent before the list is deleted
        allListsRemoved = 2,    // uid 0
        cueFired = 5,           // uid of the fired cue
        nextCueChanged = 6      // uid 0: a selected list moved its next-cue mark
    };

    virtual ~CueListListener() = default;

    virtual void cueListChanged (int changeCode, int uid) = 0;
};
