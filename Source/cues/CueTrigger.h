#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

class Cue;

/** The base of the three triggers every cue carries: a MIDI message, an OSC address and a
    timecode that fire the cue without GO.

    A trigger that is active is entered in the trigger registry of its cue's list, which tests
    incoming MIDI (on the cue tick), OSC messages and timecode frames against the registered
    triggers. The registry holds plain pointers: a trigger leaves it when it is switched off and
    when its cue leaves the list (CueGroup::removeCueAt).

    Message thread, except that the cue tick reads the kind, the cue id and a MIDI trigger's
    message of registered triggers under the cue-list manager's lock.
*/
class CueTrigger
{
public:
    enum Kind
    {
        midiKind = 0,
        oscKind = 1,
        timecodeKind = 2
    };

    CueTrigger (Kind kind, int cueId, Cue* cue);
    virtual ~CueTrigger();

    /** Writes "active" and "cueId"; each class appends its own properties. */
    virtual void save (juce::ValueTree& tree) const;

    /** Reads "cueId" (0 when missing) and "active" (false when missing), then switches the
        trigger to that state. An invalid tree changes nothing. Each class reads its own
        properties after these. */
    virtual void load (const juce::ValueTree& tree);

    /** Nothing once the cue is gone. On: active, and registered with the cue's list when the
        cue is in one. Off: unregistered from that list, then inactive. */
    void setActive (bool on);
    bool isActive() const noexcept                { return active; }

    Kind getKind() const noexcept                 { return kind; }

    /** The cue the trigger fires; null once that cue is deleted. */
    Cue* getCue() const;
    void setCue (Cue* newCue);

    /** The uid of the cue. Cue tick thread and message thread. */
    int getCueId() const noexcept                 { return cueId.load(); }
    void setCueId (int uid) noexcept              { cueId.store (uid); }

private:
    const Kind kind;
    juce::WeakReference<Cue> cue;
    std::atomic<int> cueId { 0 };
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CueTrigger)
};
