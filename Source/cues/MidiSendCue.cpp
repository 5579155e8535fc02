/*
 * Keeps one main MIDI message and a list of extra ones, and when the action runs queues them in
 * order at the AuxMidiInput processor of the chosen router node. Messages from setters and from
 * stored cues pass through checkMidiBytes first. A setter turns bad bytes down and keeps the old
 * message, whereas load puts bad stored bytes aside, so that save can write them back unchanged
 * and the cue stays silent until valid data replaces them. mainMessage, extraMessages and the two
 * refused copies are the state these paths share.
 */
#include "cues/MidiSendCue.h"

#include "services/ModalPrompts.h"
#include "control/AuxMidiInput.h"
#include "engine/AudioCore.h"
#include "engine/Router.h"
#include "model/DataModule.h"

namespace
{
    // The smallest complete system exclusive message, standing for "nothing set yet".
    const juce::uint8 midiSendEmptySysEx[] { 0xf0, 0xf7 };

    juce::MemoryBlock midiSendRawBytes (const juce::MidiMessage& message)
    {
        return { message.getRawData(), (size_t) message.getRawDataSize() };
    }

    // The pointer refers to memory owned by the var, so it must not outlive the stored property.
    // Text, numbers and missing properties give null.
    const juce::MemoryBlock* midiSendBinaryBlock (const juce::var& value)
    {
        return value.isBinaryData() ? value.getBinaryData() : nullptr;
    }
}

MidiSendCue::MidiSendCue()
    : CueAction (CueTypeIds::midiSend),
      mainMessage (midiSendEmptySysEx, (int) sizeof (midiSendEmptySysEx))
{
    updateDefaultName();
}

MidiSendCue::~MidiSendCue() = default;

juce::String MidiSendCue::checkMidiBytes (const juce::uint8* data, int numBytes)
{
    if (data == nullptr || numBytes < 1)
        return "there are no bytes";

    const auto status = data[0];

    if (status < 0x80)
        return "the first byte is not a status byte";

    if (status == 0xf0)
    {
        if (numBytes < 2 || data[numBytes - 1] != 0xf7)
            return "system exclusive data does not end with F7";

        // The closing F7 is left out of the scan. For F0 F7 the loop body never runs, so the empty
        // message is valid.
        for (int i = 1; i < numBytes - 1; ++i)
            if (data[i] >= 0x80)
                return "system exclusive data holds a status byte before its end";

        return {};
    }

    if (status == 0xf7)
        return "F7 ends system exclusive data that never started";

    // JUCE's length lookup is meant for the status bytes of short messages, so data bytes, F0 and
    // F7 have to be dealt with above. Example: 90 3C gives an expected length of 3 and is refused
    // with "needs 3 bytes, not 2".
    const auto expected = juce::MidiMessage::getMessageLengthFromFirstByte (status);

    if (numBytes != expected)
        return "the status byte needs " + juce::String (expected) + " byte" + (expected == 1 ? "" : "s")
               + ", not " + juce::String (numBytes);

    for (int i = 1; i < numBytes; ++i)
        if (data[i] >= 0x80)
            return "a data byte is 80 hex or more";

    return {};
}

void MidiSendCue::reportRefused (const juce::String& problem, bool fromStoredCue) const
{
    // A stored cue is named in the text because the user has not just entered the data and could
    // not tell which cue is meant.
    const auto text = fromStoredCue
                        ? "The MIDI data of cue " + getCueNumber() + " " + getName() + " is not a valid MIDI message ("
                              + problem + "). The cue sends nothing until its message is set again."
                        : "This is not a valid MIDI message (" + problem + "). It was not taken.";

    ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Invalid MIDI Data"), text);
}

std::unique_ptr<Cue> MidiSendCue::clone() const
{
    auto copy = std::make_unique<MidiSendCue>();
    copyTo (*copy);
    return copy;
}

void MidiSendCue::updateDefaultName()
{
    setDefaultName ("Send Midi Data");
}

void MidiSendCue::setMessageFormat (int format)
{
    messageFormat = format;

    // Only the patch change format keeps extra messages. Any other format deletes them, including
    // refused ones waiting to be saved again.
    if (format != patchChange)
    {
        extraMessages.clear();
        refusedExtras = {};
    }

    sendChangeMessage();
}

void MidiSendCue::setOutputId (int nodeId)
{
    outputId = nodeId;
    sendChangeMessage();
}

bool MidiSendCue::setMidiMessage (const juce::MidiMessage& newMessage)
{
    const auto problem = checkMidiBytes (newMessage.getRawData(), newMessage.getRawDataSize());

    if (problem.isNotEmpty())
    {
        reportRefused (problem, false);
        return false;
    }

    mainMessage = newMessage;
    // The copy brings along the time stamp of its source, which has no meaning for a stored
    // message.
    mainMessage.setTimeStamp (0.0);
    refusedMainData.reset();
    sendChangeMessage();
    return true;
}

bool MidiSendCue::setMidiDataFromHex (const juce::String& text)
{
    juce::MemoryBlock block;
    // Characters that are not hex digits are skipped, so "90 3C 7F" gives three bytes. Text
    // without any digits gives an empty block, which checkMidiBytes refuses.
    block.loadFromHexString (text);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    const auto problem = checkMidiBytes (bytes, (int) block.getSize());

    if (problem.isNotEmpty())
    {
        reportRefused (problem, false);
        return false;
    }

    mainMessage = juce::MidiMessage (bytes, (int) block.getSize());
    refusedMainData.reset();
    return true;
}

juce::String MidiSendCue::getMidiDataAsHex() const
{
    // A group size of 1 puts a space between the bytes, as in "90 3c 7f", which setMidiDataFromHex
    // can read back.
    return juce::String::toHexString (mainMessage.getRawData(), mainMessage.getRawDataSize(), 1);
}

bool MidiSendCue::setExtraMessage (std::unique_ptr<juce::MidiMessage> message, int index)
{
    if (message == nullptr)
        return false;

    const auto problem = checkMidiBytes (message->getRawData(), message->getRawDataSize());

    if (problem.isNotEmpty())
    {
        reportRefused (problem, false);
        return false;
    }

    // The array owns its messages: set deletes the one it replaces, and release hands the new one
    // over. An index outside the list appends.
    if (juce::isPositiveAndBelow (index, extraMessages.size()))
        extraMessages.set (index, message.release(), true);
    else
        extraMessages.add (message.release());

    // The extra messages are set anew: the refused stored ones give way.
    refusedExtras = {};

    return true;
}

bool MidiSendCue::addExtraMessage (std::unique_ptr<juce::MidiMessage> message)
{
    // -1 is never a valid index, so the message is always appended.
    return setExtraMessage (std::move (message), -1);
}

bool MidiSendCue::sendTo (AudioEngine::Router& router) const
{
    // Refused data holds back the whole cue, not just the bad message.
    if (hasRefusedData())
        return false;

    auto* node = router.getNodeForId (outputId);

    if (node == nullptr)
        return false;

    // The cast also gives null when the node holds another kind of processor; nothing is sent
    // then.
    auto* input = dynamic_cast<AuxMidiInput*> (node->getProcessor());

    if (input == nullptr)
        return false;

    input->addMidiMessage (&mainMessage);

    for (const auto* extra : extraMessages)
        input->addMidiMessage (extra);

    return true;
}

bool MidiSendCue::tickAction (CueListManager*, DataModule* dataModule)
{
    if (dataModule != nullptr && dataModule->getAudioCore() != nullptr)
        sendTo (dataModule->getAudioCore()->getRouter());

    // The result of sendTo is ignored: the action counts as done even if nothing could be sent.
    return true;
}

void MidiSendCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);
    tree.setProperty (CueIds::messageFormat, messageFormat, nullptr);
    tree.setProperty (CueIds::outputId, CueIds::storeId (outputId), nullptr);
    tree.setProperty (CueIds::midiData, refusedMainData.isEmpty() ? midiSendRawBytes (mainMessage) : refusedMainData, nullptr);

    if (refusedExtras.isValid())
    {
        // A tree can have only one parent, so a copy is appended and refusedExtras stays free for
        // the next save. It already contains the valid extras too, hence the early return.
        tree.appendChild (refusedExtras.createCopy(), nullptr);
        return;
    }

    juce::ValueTree extras (CueIds::extraMessages);

    for (int i = 0; i < extraMessages.size(); ++i)
        extras.setProperty ("Extra" + juce::String (i), midiSendRawBytes (*extraMessages.getUnchecked (i)), nullptr);

    tree.appendChild (extras, nullptr);
}

void MidiSendCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);
    messageFormat = tree.getProperty (CueIds::messageFormat, (int) standardMessage);
    outputId = CueIds::readId (tree, CueIds::outputId, 0);
    refusedMainData.reset();
    refusedExtras = {};
    juce::String firstProblem;

    if (const auto* block = midiSendBinaryBlock (tree.getProperty (CueIds::midiData)))
    {
        const auto* bytes = static_cast<const juce::uint8*> (block->getData());
        const auto size = (int) block->getSize();

        if (size < 2)
        {
            mainMessage = juce::MidiMessage (midiSendEmptySysEx, (int) sizeof (midiSendEmptySysEx));
        }
        else if (const auto problem = checkMidiBytes (bytes, size); problem.isNotEmpty())
        {
            // mainMessage is left as it was; the bad bytes are kept only for save.
            refusedMainData = *block;
            firstProblem = problem;
        }
        else
        {
            mainMessage = juce::MidiMessage (bytes, size);
        }
    }

    extraMessages.clear();
    const auto extras = tree.getChildWithName (CueIds::extraMessages);

    for (int i = 0; i < extras.getNumProperties(); ++i)
    {
        // Names are rebuilt from the index, which relies on the gapless Extra0, Extra1 numbering
        // that save writes.
        const auto* block = midiSendBinaryBlock (extras.getProperty ("Extra" + juce::String (i)));

        if (block == nullptr || block->getSize() < 2)
            continue;

        const auto* bytes = static_cast<const juce::uint8*> (block->getData());
        const auto size = (int) block->getSize();

        if (const auto problem = checkMidiBytes (bytes, size); problem.isNotEmpty())
        {
            // The first bad entry keeps a copy of the whole child. Valid entries are still added,
            // so they move up: if Extra0 is bad, Extra1 lands at index 0.
            if (! refusedExtras.isValid())
                refusedExtras = extras.createCopy();

            if (firstProblem.isEmpty())
                firstProblem = problem;

            continue;
        }

        extraMessages.add (new juce::MidiMessage (bytes, size));
    }

    // Reporting waits until everything is read, so several bad messages lead to one warning, with
    // the first reason found.
    if (firstProblem.isNotEmpty())
        reportRefused (firstProblem, true);
}
