#pragma once

#include "cues/Cue.h"

#include <memory>

/** Makes a new cue of one kind; the cue-list toolbar's items implement it with
    createCueForType of their own type id. */
class CueFactory
{
public:
    virtual ~CueFactory() = default;

    /** A new cue, owned by the caller. */
    virtual std::unique_ptr<Cue> createCue() = 0;
};

/** A new cue of the class that the type id names, as its constructor leaves it: a plain cue
    for 0, a group for 16, and the kind of each id from 17 to 34 that this program has. Null for
    every other id (a list is never made here). */
std::unique_ptr<Cue> createCueForType (int typeId);
