/*
 * Passes a processor's settings through one in-memory copy: captureFrom or readFromValueTree fills
 * it, then writeToValueTree stores it or applyTo and applyFiltered push it into a processor.
 * applyTo is applyFiltered with a default filter, preceded by the identity step, so both share one
 * order of setter calls. Reading touches only this copy; a processor changes when one of the apply
 * methods runs. Fill the copy first, since an unfilled one would apply its default values.
 */
#include "model/processorSettingsContainer.h"

#include "cues/GlobalSnapshotFilter.h"
#include "model/VnProcessorBase.h"
#include "storage/StoredNumber.h"

namespace ProcessorSettingsTree
{
    // These strings are the stored format that writing and reading share; changing one makes trees
    // already saved under the old key read as if the entry were missing.
    static const juce::Identifier type ("ProcessorSettingsContainer");
    static const juce::Identifier name ("name");
    static const juce::Identifier id ("id");
    static const juce::Identifier processorState ("processorState");
    static const juce::Identifier enabled ("enabled");
    static const juce::Identifier bypassed ("bypassed");
    static const juce::Identifier isolate ("isolate");
    static const juce::Identifier isolateOldSpelling ("isloate");   // trees of old versions
    static const juce::Identifier audioMute ("audioMute");
    static const juce::Identifier inputGain ("inputGain");
    static const juce::Identifier outputGain ("outputGain");
    static const juce::Identifier midi ("midi");
}

namespace ProcessorFilterKeys = GlobalSnapshotFilterKeys;

processorSettingsContainer::processorSettingsContainer() = default;
processorSettingsContainer::~processorSettingsContainer() = default;

//==============================================================================
void processorSettingsContainer::writeToValueTree (juce::ValueTree parent) const
{
    juce::ValueTree tree (ProcessorSettingsTree::type);
    tree.setProperty (ProcessorSettingsTree::name, name, nullptr);
    // The cast through uint32 keeps the stored number from being negative: an id of -1 would be
    // written as 4294967295.
    tree.setProperty (ProcessorSettingsTree::id, (juce::int64) (juce::uint32) processorId, nullptr);

    juce::ValueTree processing (ProcessorSettingsTree::processorState);
    processing.setProperty (ProcessorSettingsTree::enabled, state.enabled.load(), nullptr);
    processing.setProperty (ProcessorSettingsTree::bypassed, state.bypassed.load(), nullptr);
    processing.setProperty (ProcessorSettingsTree::isolate, state.isolate, nullptr);
    processing.setProperty (ProcessorSettingsTree::audioMute, state.audioMute.load(), nullptr);
    processing.setProperty (ProcessorSettingsTree::inputGain, (double) state.inputGain.load(), nullptr);
    processing.setProperty (ProcessorSettingsTree::outputGain, (double) state.outputGain.load(), nullptr);
    tree.appendChild (processing, nullptr);

    juce::ValueTree midiTree (ProcessorSettingsTree::midi);
    midiProperties.writeToValueTree (midiTree);
    tree.appendChild (midiTree, nullptr);

    // The by-value parent is a handle to the caller's tree, so the child lands there. Each call
    // appends another child, while reading takes the first match, so write once per parent.
    parent.appendChild (tree, nullptr);
}

juce::int64 processorSettingsContainer::readStoredId (const juce::ValueTree& parent)
{
    const auto& stored = parent.getChildWithName (ProcessorSettingsTree::type).getProperty (ProcessorSettingsTree::id);
    // Parsing the text as 64 bits keeps a number too large for an int32 id intact, for example
    // 4294967295, where readFromValueTree asks for the range 0 to 2147483647.
    return stored.isVoid() ? 0 : (juce::int64) stored.toString().getLargeIntValue();
}

void processorSettingsContainer::readFromValueTree (juce::ValueTree parent)
{
    const auto tree = parent.getChildWithName (ProcessorSettingsTree::type);

    if (! tree.isValid())
        return;

    // A tree without a name clears the one held before, unlike a missing child tree, which leaves
    // its part of the container as it was.
    name = tree.getProperty (ProcessorSettingsTree::name).toString();
    processorId = (juce::int32) StoredNumber::readId (tree.getProperty (ProcessorSettingsTree::id), 0, std::numeric_limits<juce::int32>::max(), 0);

    const auto processing = tree.getChildWithName (ProcessorSettingsTree::processorState);

    if (processing.isValid())
    {
        // A missing switch property is a void var and reads as false, so a "processorState" child
        // without "enabled" means disabled.
        state.enabled = (bool) processing.getProperty (ProcessorSettingsTree::enabled);
        state.bypassed = (bool) processing.getProperty (ProcessorSettingsTree::bypassed);
        state.audioMute = (bool) processing.getProperty (ProcessorSettingsTree::audioMute);
        // Presence decides, not value: with "isolate" false and "isloate" true the result is
        // false.
        state.isolate = processing.hasProperty (ProcessorSettingsTree::isolate)
                            ? (bool) processing.getProperty (ProcessorSettingsTree::isolate)
                            : (bool) processing.getProperty (ProcessorSettingsTree::isolateOldSpelling);

        // A tree without a gain means the gain was never changed: unity, not silence.
        state.inputGain = (float) (double) processing.getProperty (ProcessorSettingsTree::inputGain, 1.0);
        state.outputGain = (float) (double) processing.getProperty (ProcessorSettingsTree::outputGain, 1.0);
    }

    const auto midiTree = tree.getChildWithName (ProcessorSettingsTree::midi);

    if (midiTree.isValid())
        midiProperties.readFromValueTree (midiTree);
}

//==============================================================================
void processorSettingsContainer::applyFiltered (VnProcessorBase* processor, const GlobalSnapshotFilter& filter, bool applyIsolate)
{
    if (processor == nullptr)
        return;

    // A group is held back when the filter includes its key.
    const auto applies = [&filter] (const juce::Identifier& key) { return ! filter.isPropertyIncluded (key); };

    // Isolate has no filter key here; the caller's flag alone decides it.
    if (applyIsolate)
        processor->setIsolated (state.isolate, true);

    if (applies (ProcessorFilterKeys::pluginGain))
    {
        processor->setInputGain (state.inputGain.load(), true);
        processor->setOutputGain (state.outputGain.load(), true);
    }

    // One key governs both switches, so a filter holds back bypass and enable together.
    if (applies (ProcessorFilterKeys::bypassProcessing))
    {
        processor->setBypassed (state.bypassed.load(), true);
        processor->setProcessingEnabled (state.enabled.load(), true);
    }

    if (applies (ProcessorFilterKeys::audioMute))
        processor->setAudioMute (state.audioMute.load(), true);

    if (applies (ProcessorFilterKeys::midiMute))
        processor->setMidiMute (midiProperties.isMidiMuted(), false, false);

    // This is the processor's live object, so the modifier, filter, key zone and thru changes
    // below go directly into it; only the channel selection goes through a processor setter.
    auto& target = processor->getMidiProperties();

    if (applies (ProcessorFilterKeys::midiModifiers))
        target.getModifiers().copyFrom (midiProperties.getModifiers(), 1);

    if (applies (ProcessorFilterKeys::midiFilter))
        target.getFilter().copyFrom (midiProperties.getFilter(), 1);

    if (applies (ProcessorFilterKeys::midiKeyZone))
        target.getKeyZone().copyFrom (midiProperties.getKeyZone(), 1);

    if (applies (ProcessorFilterKeys::midiPatch))
    {
        target.setMidiThru (midiProperties.isMidiThru());

        // Held notes are released only when the channel selection changes: a recall that keeps
        // it must not cut sustained notes, nor make every processor's next audio pass send
        // note-offs on all channels.
        const auto channels = midiProperties.getChannels();
        // The comparison is evaluated before the call replaces the selection: stored channels 1
        // and 2 against a live 1 and 2 pass false, against a live 1 alone they pass true.
        processor->setMidiChannels (channels, target.getChannels() != channels);
    }
}

void processorSettingsContainer::applyTo (VnProcessorBase* processor, bool withIdentity)
{
    if (processor == nullptr)
        return;

    if (withIdentity)
        applyIdentity (processor);

    // This relies on a default-constructed filter including no key, because an included key would
    // hold its group back.
    const GlobalSnapshotFilter holdsNothingBack;
    // Without identity the target also keeps its own isolate flag, as withIdentity doubles as
    // applyIsolate.
    applyFiltered (processor, holdsNothingBack, withIdentity);
}

// Dereferences the processor unchecked; applyTo has already returned on null, and any other caller
// must check first.
void processorSettingsContainer::applyIdentity (VnProcessorBase* processor)
{
    processor->setProcessorId (processorId);
    processor->setName (name, false);
}

void processorSettingsContainer::captureFrom (VnProcessorBase* processor)
{
    if (processor == nullptr)
        return;

    processorId = processor->getProcessorId();
    // Takes the stored name because getName is virtual and a subclass may report something else;
    // applyIdentity later hands this value to setName.
    name = processor->getStoredName();
    state.copyFrom (processor->getProcessingState());
    midiProperties.copyFrom (processor->getMidiProperties(), 0);
}
