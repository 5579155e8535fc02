#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_osc/juce_osc.h>

#include "cues/OscDestination.h"

/** The project's OSC destinations and the sender through which OSC send cues reach them. One
    lives in the cue-list manager; its destinations are stored as the "OSCdestinations" child of
    the "CueLists" block.

    The datagram socket is opened once (bound to a free local port) and used to send to each
    destination's own address. Host names are resolved off the message thread (OscHostLookup)
    when a destination is added or loaded; a send never waits for a lookup. Message thread only.
*/
class OSCCueSender final : public juce::ChangeBroadcaster,
                           public juce::OSCSender
{
public:
    /** Opens the socket (its default target is 127.0.0.1 port 8001, never used); no
        destination. */
    OSCCueSender();
    ~OSCCueSender() override;

    /** Appends a destination with a new random uid (never 0, and none that another destination
        has), begins resolving its host off the message thread and broadcasts a change. A port
        outside 1 to 65535 is refused: the user is told ("OSC Destination"), nothing is added,
        false. */
    bool addDestination (const juce::String& name, const juce::String& ip, int port);

    /** Changes an entry of the list in place, without a change message: its name, its address
        (a changed one is resolved anew, off the message thread) and its port, which is kept as it
        was when the new one is outside 1 to 65535 (false). A destination that is not in the list
        is left alone (false). */
    bool editDestination (OscDestination& destination, const juce::String& name, const juce::String& ip, int port);

    /** Where the uids of new destinations are drawn from (a test seeds it to know them). */
    juce::Random& getUidRandom() noexcept   { return uidRandom; }

    /** The position of the entry in the list; -1 when the list does not hold it. */
    int indexOfDestination (const OscDestination* destination) const noexcept   { return destinations.indexOf (destination); }

    /** Deletes the entry and broadcasts a change; an index outside the list does nothing. */
    void removeDestination (int index);

    /** Deletes every entry without a change message. */
    void clearDestinations();

    int getNumDestinations() const noexcept                 { return destinations.size(); }
    OscDestination* getDestination (int index) const noexcept   { return destinations[index]; }

    /** Empty outside the list. */
    juce::String getDestinationName (int index) const;

    /** name + " - " + ip + ":" + port, or "error" outside the list. */
    juce::String getDestinationText (int index) const;

    /** Sends the message as one datagram to the last destination with that uid; nothing when
        none has it. Only to the address its host resolved to: never a name lookup here, so a
        name that is not resolved yet (or cannot be) drops the message with a line in the log,
        and its lookup is begun again. A destination whose port is outside 1 to 65535 gets
        nothing. A failed send is ignored; false when nothing went out. A message to the root
        address "/" is encoded here (the OSC library would write an empty address for it). */
    bool send (const juce::OSCMessage& message, int uid);

    /** The datagram of a message to the root address "/" with its int32, float32, string, blob
        and colour arguments. */
    static juce::MemoryBlock encodeRootMessage (const juce::OSCMessage& message);

    /** Appends one "destination" child per entry: "name", "port", "ip" and "uid" (its bits as an
        unsigned number). */
    void saveToValueTree (juce::ValueTree& tree) const;

    /** Appends a destination for every child (whatever its type): "uid" (1 when missing, its
        low 32 bits), "ip", "name" (empty) and "port" (0), and begins resolving its host off the
        message thread. A port outside 1 to 65535 is kept, so that the project is saved as it
        was, but refused for sending, with a line in the log. Existing entries stay; no change
        message. An invalid tree adds nothing. */
    void loadFromValueTree (const juce::ValueTree& tree);

    using juce::OSCSender::send;

private:
    int drawUnusedUid();

    juce::OwnedArray<OscDestination> destinations;
    juce::Random uidRandom;
    std::unique_ptr<juce::DatagramSocket> rootSocket;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OSCCueSender)
};
