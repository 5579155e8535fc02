/*
 * Keeps a trigger's MIDI message and moves it to and from a ValueTree. load() hands the checked
 * bytes to setMessage(), which works under the list's lock once the cue is in a list, because the
 * base class's load() may already have registered the trigger there.
 */
#include "cues/CueMidiTrigger.h"

#include "control/ShortMidiMessage.h"
#include "cues/Cue.h"
#include "cues/CueIds.h"
#include "cues/CueList.h"

CueMidiTrigger::CueMidiTrigger (int uid, Cue* owner)
    : CueTrigger (midiKind, uid, owner)
{
}

CueMidiTrigger::~CueMidiTrigger() = default;

void CueMidiTrigger::setMessage (const juce::MidiMessage& newMessage)
{
    auto* owner = getCue();
    auto* list = owner != nullptr ? owner->getCueList() : nullptr;

    if (list == nullptr)
    {
        // Without a list there is no registry through which the tick could read the message, and
        // no lock to take.
        message = newMessage;
        return;
    }

    const juce::ScopedLock sl (list->getLock());
    message = newMessage;
}

void CueMidiTrigger::save (juce::ValueTree& tree) const
{
    CueTrigger::save (tree);
    tree.setProperty (CueIds::triggerMessage,
                      juce::var (juce::MemoryBlock (message.getRawData(), (size_t) message.getRawDataSize())),
                      nullptr);
}

void CueMidiTrigger::load (const juce::ValueTree& tree)
{
    CueTrigger::load (tree);

    if (! tree.isValid())
        return;

    const auto* block = tree.getProperty (CueIds::triggerMessage).getBinaryData();

    if (block == nullptr)
        return;

    // The size test below comes first, so that an empty block ends the condition before bytes[0]
    // is read.
    const auto* bytes = static_cast<const juce::uint8*> (block->getData());

    // A message shorter than its status needs would be read past its end.
    if (block->getSize() < 2 || bytes[0] < 0x80 || ShortMidiMessage::isTruncated (bytes, (int) block->getSize()))
        setMessage (juce::MidiMessage());
    else
        setMessage (juce::MidiMessage (bytes, (int) block->getSize()));
}
