/*
 * Holds a map from processor id to mute state and applies it to the live processors when the cue's
 * action runs. The setters change only this map; tickAction looks each processor up by id at that
 * moment, so an entry can outlive its processor. Saving and loading carry the map as one child
 * tree with a property per processor.
 */
#include "cues/MidiMuteCue.h"

#include "model/DataModule.h"
#include "model/ProcessorManager.h"
#include "model/VnProcessorBase.h"

MidiMuteCue::MidiMuteCue()
    : CueAction (CueTypeIds::midiMute)
{
    updateDefaultName();
}

MidiMuteCue::~MidiMuteCue() = default;

std::unique_ptr<Cue> MidiMuteCue::clone() const
{
    auto copy = std::make_unique<MidiMuteCue>();
    copyTo (*copy);
    return copy;
}

void MidiMuteCue::setMuteState (int processorId, bool muted, bool notify)
{
    muteStates.set (processorId, muted);

    if (notify)
        sendChangeMessage();
}

bool MidiMuteCue::getMuteState (int processorId) const
{
    // A processor without an entry reads as not muted; hasMuteState tells that apart from a stored
    // false.
    return muteStates.contains (processorId) && muteStates[processorId];
}

bool MidiMuteCue::hasMuteState (int processorId) const
{
    return muteStates.contains (processorId);
}

void MidiMuteCue::removeMuteState (int processorId, bool notify)
{
    muteStates.remove (processorId);

    if (notify)
        sendChangeMessage();
}

void MidiMuteCue::clearMuteStates()
{
    muteStates.clear();
    sendChangeMessage();
}

void MidiMuteCue::updateDefaultName()
{
    setDefaultName ("Midi Mute Cue");
}

bool MidiMuteCue::tickAction (CueListManager*, DataModule* dataModule)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* manager = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr;

    if (manager == nullptr)
        return true;

    for (juce::HashMap<int, bool>::Iterator entry (muteStates); entry.next();)
    {
        auto processor = manager->getProcessorById (entry.getKey());

        if (processor != nullptr && ! processor->isIsolated())
            processor->setMidiMute (entry.getValue(), false, false);
    }

    return true;
}

void MidiMuteCue::save (juce::ValueTree& tree) const
{
    CueAction::save (tree);

    juce::ValueTree states (CueIds::muteStates);

    // The id becomes the property name: processor 12 muted is stored as "12" = true.
    for (juce::HashMap<int, bool>::Iterator entry (muteStates); entry.next();)
        states.setProperty (juce::String (entry.getKey()), entry.getValue(), nullptr);

    tree.appendChild (states, nullptr);
}

void MidiMuteCue::remapProcessorIds (const std::function<int (int)>& newIdOf)
{
    // A second map is filled because keys changed in place could collide: with 1 to 2 and 2 to 3,
    // the first entry could overwrite the second or be moved twice. If two ids get the same new
    // id, the entry visited last wins.
    juce::HashMap<int, bool> remapped { 101 };
    bool changed = false;

    for (juce::HashMap<int, bool>::Iterator entry (muteStates); entry.next();)
    {
        const auto newId = newIdOf (entry.getKey());
        changed = changed || newId != entry.getKey();
        remapped.set (newId, entry.getValue());
    }

    if (changed)
        muteStates.swapWith (remapped);
}

void MidiMuteCue::load (const juce::ValueTree& tree, bool newUid)
{
    CueAction::load (tree, newUid);
    muteStates.clear();

    // A missing child gives an invalid tree without properties, so the cue ends up with no
    // entries.
    const auto states = tree.getChildWithName (CueIds::muteStates);

    for (int i = 0; i < states.getNumProperties(); ++i)
    {
        const auto key = states.getPropertyName (i);
        const auto text = key.toString();

        // Only names that are whole decimal numbers name a processor.
        const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

        // "-3" passes as -3, but "-" and "12a" are skipped, which getIntValue would read as 0 and
        // 12.
        if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
            continue;

        muteStates.set (text.getIntValue(), (bool) states.getProperty (key));
    }
}
