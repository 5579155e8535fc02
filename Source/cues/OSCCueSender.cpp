/*
 * Keeps a list of OSC destinations and sends a message to the one that a cue names by uid. Adding
 * an entry, changing its host or loading it starts a host lookup; send reads only an address that
 * is already resolved, so it never waits for one. Messages with an ordinary address leave through
 * the inherited OSCSender socket, while one whose address pattern reads as empty text is encoded
 * by hand and leaves through a second socket made on first need. Saving writes the list as child
 * trees, and loading appends such children to whatever the list already holds.
 */
#include "cues/OSCCueSender.h"

#include "services/ModalPrompts.h"
#include "cues/CueIds.h"

#include <algorithm>

OSCCueSender::OSCCueSender()
{
    // The socket is what matters: every send names its own target.
    connect ("127.0.0.1", 8001);
}

OSCCueSender::~OSCCueSender() = default;

bool OSCCueSender::addDestination (const juce::String& name, const juce::String& ip, int port)
{
    if (! OscDestination::isValidPort (port))
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, "OSC Destination",
                                        "The port " + juce::String (port) + " cannot be used: a port is a number from 1 to 65535.");
        return false;
    }

    auto* destination = destinations.add (new OscDestination());
    destination->name = name;
    destination->ip = ip;
    destination->port = port;
    destination->uid = drawUnusedUid();
    // A numeric ip is already resolved when create returns; a host name is left to its own thread,
    // and send drops messages to this entry until that has finished.
    destination->lookup = OscHostLookup::create (ip);
    sendChangeMessage();
    return true;
}

int OSCCueSender::drawUnusedUid()
{
    // Cues store the uid, and 0 stands for no destination: a uid is only handed out once.
    for (;;)
    {
        const auto uid = uidRandom.nextInt();

        if (uid == 0)
            continue;

        // Loaded entries sit in the same list, so a fresh draw is checked against their stored
        // uids too.
        const auto taken = std::any_of (destinations.begin(), destinations.end(),
                                        [uid] (const OscDestination* d) { return d->uid == uid; });

        if (! taken)
            return uid;
    }
}

bool OSCCueSender::editDestination (OscDestination& destination, const juce::String& name, const juce::String& ip, int port)
{
    // The entry is matched by its pointer, so a copy with equal fields is turned away before
    // anything is written.
    if (! destinations.contains (&destination))
        return false;

    destination.name = name;

    // Only a different host text starts a new lookup; a new name or port keeps the resolved
    // address, so sends go on without a gap.
    if (destination.ip != ip)
    {
        destination.ip = ip;
        // A lookup still running for the old host writes into its own object, so its late answer
        // cannot replace the address of the new one.
        destination.lookup = OscHostLookup::create (ip);
    }

    // Name and host are already taken over at this point, so false here means that the port alone
    // stayed as it was.
    if (! OscDestination::isValidPort (port))
        return false;

    destination.port = port;
    return true;
}

void OSCCueSender::removeDestination (int index)
{
    // The check keeps an index outside the list from broadcasting a change that did not take
    // place.
    if (! juce::isPositiveAndBelow (index, destinations.size()))
        return;

    // The array owns its entries: pointers obtained from getDestination for this one dangle from
    // here on.
    destinations.remove (index);
    sendChangeMessage();
}

void OSCCueSender::clearDestinations()
{
    destinations.clear();
}

juce::String OSCCueSender::getDestinationName (int index) const
{
    // OwnedArray gives null for an index outside its range, so -1 and an index past the end both
    // reach the empty text.
    if (auto* destination = destinations[index])
        return destination->name;

    return {};
}

juce::String OSCCueSender::getDestinationText (int index) const
{
    if (auto* destination = destinations[index])
        return destination->name + " - " + destination->ip + ":" + juce::String (destination->port);

    return "error";
}

bool OSCCueSender::send (const juce::OSCMessage& message, int uid)
{
    // The walk starts at the end, so of two entries with one uid the later wins. Stored children
    // without a uid all load as 1, which makes such doubles possible.
    for (int i = destinations.size(); --i >= 0;)
    {
        auto* destination = destinations.getUnchecked (i);

        if (destination->uid != uid)
            continue;

        // Loading keeps a port outside the range, such as 0 for a child that has none, so the port
        // is tested again before each send.
        if (! OscDestination::isValidPort (destination->port))
        {
            juce::Logger::writeToLog ("OSC destination " + destination->name + ": the port " + juce::String (destination->port)
                                      + " is outside 1 to 65535; nothing is sent");
            return false;
        }

        if (destination->lookup == nullptr)
            destination->lookup = OscHostLookup::create (destination->ip);

        const auto address = destination->lookup->getAddress();

        if (address.isEmpty())
        {
            // Read before begin runs below, since begin can turn a failed state into running and
            // the log line would then give the wrong reason.
            const auto failed = destination->lookup->getState() == OscHostLookup::State::failed;
            juce::Logger::writeToLog ("OSC destination " + destination->name + ": " + destination->ip
                                      + (failed ? " cannot be resolved" : " is not resolved yet")
                                      + "; the message to " + message.getAddressPattern().toString() + " is dropped");
            // begin leaves a running lookup alone and retries an idle or failed one, so a dropped
            // message is what gives a later one its chance.
            destination->lookup->begin();
            return false;
        }

        if (message.getAddressPattern().toString().isNotEmpty())
            return sendToIPAddress (address, destination->port, message);

        if (rootSocket == nullptr)
        {
            // The argument false leaves broadcasting off, and binding to port 0 lets the system
            // choose a free local port.
            rootSocket = std::make_unique<juce::DatagramSocket> (false);
            rootSocket->bindToPort (0);
        }

        // write returns the number of bytes sent or -1, so only a datagram handed over whole
        // counts as success; whether it arrives stays unknown.
        const auto datagram = encodeRootMessage (message);
        return rootSocket->write (address, destination->port, datagram.getData(), (int) datagram.getSize())
                 == (int) datagram.getSize();
    }

    return false;
}

// Writes address, type tags and arguments in that order, each part filled up to a multiple of four
// bytes. A message with the int32 5 becomes "/" and three zeros, ",i" and two zeros, then 00 00 00
// 05: twelve bytes.
juce::MemoryBlock OSCCueSender::encodeRootMessage (const juce::OSCMessage& message)
{
    juce::MemoryOutputStream out;

    const auto pad = [&out]
    {
        while (out.getDataSize() % 4 != 0)
            out.writeByte (0);
    };

    const auto writeString = [&] (const juce::String& text)
    {
        // The byte count leaves out the terminator, so one zero is written before padding: "abc"
        // takes four bytes, "abcd" takes eight.
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        pad();
    };

    writeString ("/");

    juce::String typeTags (",");

    // The tags must follow the order of the argument loop below, because a receiver uses them to
    // tell where each value starts and ends.
    for (const auto& argument : message)
        typeTags += juce::String::charToString ((juce::juce_wchar) (juce::uint8) argument.getType());

    writeString (typeTags);

    for (const auto& argument : message)
    {
        if (argument.isInt32())
            out.writeIntBigEndian (argument.getInt32());
        else if (argument.isFloat32())
            out.writeFloatBigEndian (argument.getFloat32());
        else if (argument.isString())
            writeString (argument.getString());
        else if (argument.isColour())
            out.writeIntBigEndian ((int) argument.getColour().toInt32());
        else if (argument.isBlob())
        {
            const auto& blob = argument.getBlob();
            // The length counts the data without its padding: a blob of 5 bytes is stored as the
            // number 5, the 5 bytes and three zeros.
            out.writeIntBigEndian ((int) blob.getSize());
            out.write (blob.getData(), blob.getSize());
            pad();
        }
    }

    return out.getMemoryBlock();
}

void OSCCueSender::saveToValueTree (juce::ValueTree& tree) const
{
    for (const auto* destination : destinations)
    {
        juce::ValueTree child (CueIds::destination);
        child.setProperty (CueIds::destinationName, destination->name, nullptr);
        child.setProperty (CueIds::destinationPort, destination->port, nullptr);
        child.setProperty (CueIds::destinationIp, destination->ip, nullptr);
        child.setProperty (CueIds::destinationUid, CueIds::storeId (destination->uid), nullptr);
        tree.appendChild (child, nullptr);
    }
}

void OSCCueSender::loadFromValueTree (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return;

    for (const auto& child : tree)
    {
        auto* destination = destinations.add (new OscDestination());
        destination->uid = CueIds::readId (child, CueIds::destinationUid, 1);
        destination->ip = child.getProperty (CueIds::destinationIp, juce::String()).toString();
        destination->name = child.getProperty (CueIds::destinationName, juce::String()).toString();
        destination->port = child.getProperty (CueIds::destinationPort, 0);
        destination->lookup = OscHostLookup::create (destination->ip);

        if (! OscDestination::isValidPort (destination->port))
            juce::Logger::writeToLog ("OSC destination " + destination->name + ": the port " + juce::String (destination->port)
                                      + " is outside 1 to 65535; nothing will be sent to it");
    }
}
