#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <utility>
#include <vector>

/** What the session syncer reads from and writes to the model, and the model changes it hears.

    The program's implementation (DataModuleSyncModel) forwards to the model root's managers and
    holds the model registrations; tests give the syncer a model of their own.

    Message thread only.
*/
class SyncModel
{
public:
    struct ProcessorState
    {
        int id = 0;
        bool enabled = true, bypassed = false, audioMute = false, midiMute = false;
        juce::String name;
        double inGain = 1.0, outGain = 1.0;
    };

    struct TransportState
    {
        double tempo = 120.0;
        bool playing = false;
        int numerator = 4, denominator = 4;
    };

    /** The model changes the syncer turns into messages. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void projectLoaded() = 0;
        virtual void projectClosed() = 0;
        virtual void processorAdded (int processorId) = 0;
        virtual void processorRemoved (int processorId) = 0;
        /** A chain or plug-in container changed what it holds. */
        virtual void processorStructureChanged() = 0;
        /** A name, switch or gain of the processor changed. */
        virtual void processorStateChanged (int processorId) = 0;
        /** A cue list was edited (the cue-list manager's change broadcast). */
        virtual void cueListsChanged() = 0;
        virtual void nextCueChanged() = 0;
        virtual void transportChanged() = 0;
        virtual void routingChanged() = 0;
        virtual void globalSnapshotsChanged() = 0;
        virtual void globalSnapshotRecalled (int snapshotId) = 0;
    };

    virtual ~SyncModel() = default;

    /** Registers the listener with every model object it hears (null: removes every
        registration). */
    virtual void setListener (Listener* listener) = 0;

    /** No project load or empty-project reset runs. */
    virtual bool isProjectIdle() const = 0;

    /** The whole project under the root type "ProjectData". */
    virtual juce::ValueTree writeProject() = 0;

    /** Replaces the project without asking; plug-ins outside this machine's known list load as
        placeholders. */
    virtual void loadProject (const juce::ValueTree& projectData) = 0;

    virtual bool readProcessorState (int processorId, ProcessorState& state) const = 0;
    virtual void applyProcessorState (const ProcessorState& state) = 0;

    virtual TransportState readTransport() const = 0;
    virtual void applyTransport (const TransportState& state) = 0;

    /** The selected list's uid and its next cue's uid (0: none); false without a selected list. */
    virtual bool readNextCue (juce::int64& listUid, juce::int64& cueUid) const = 0;
    virtual void applyNextCue (juce::int64 listUid, juce::int64 cueUid) = 0;

    /** A "Routing" tree; invalid when there is no router. */
    virtual juce::ValueTree writeRouting() const = 0;
    virtual void applyRouting (const juce::ValueTree& routing) = 0;

    virtual juce::ValueTree writeGlobalSnapshots() const = 0;
    virtual void loadGlobalSnapshots (const juce::ValueTree& snapshots) = 0;
    virtual void recallGlobalSnapshot (int snapshotId) = 0;

    /** Every plug-in whose parameters changed since the last call (its flag is read and
        cleared), in the loaded plug-ins' order, with its parameters' normalised values. */
    virtual std::vector<std::pair<int, std::vector<float>>> takeChangedPluginParameters() = 0;

    /** Sets the plug-in's first values.size() parameters (those it has). */
    virtual void applyPluginParameters (int processorId, const std::vector<float>& values) = 0;
};
